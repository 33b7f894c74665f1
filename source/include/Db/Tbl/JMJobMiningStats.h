/*
 * Declares the mining record table. Each row is keyed by a backup job's pair and a mining
 * application, and holds the backup job's appId, the mining archive group, a mining status, the
 * mining job id and zorbit, and flags. Rows go with the backup job's JMJobStats row. The
 * miningAppId and miningJobId index lets a mining job list its backup jobs.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMJobMiningStats_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(appId, i) \
    COL(miningAppId, i) \
    COL(miningArchGrpId, i) \
    COL(miningStatus, i) \
    COL(miningJobId, i) \
    COL(miningZorbitId, i) \
    COL(flags, i)

// The row struct uses KMDB_COPY_MEMBERWISE.
KMDB_ROW_STRUCT(JMJobMiningStats, JMJobMiningStats_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMJobMiningStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobMiningStats);
    static constexpr const char* name = "JMJobMiningStats";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobMiningStats";
    static constexpr const char* revision = "1.2.274.1";
    // orderBy follows the key, so a backup job's rows come back grouped together, ordered by
    // mining application.
    static constexpr const char* orderBy = "jobId, zorbitId, miningAppId";
    static constexpr const char* columnList = "jobId, zorbitId, appId, miningAppId, miningArchGrpId, miningStatus, miningJobId, miningZorbitId, flags";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|";
    // With miningAppId in the key, one backup job holds one row per mining application. For
    // example, job 42 in zorbit 2 mined by applications 5 and 6 has two rows. miningZorbitId is a
    // plain column, and the foreign key uses zorbitId only.
    static constexpr const char* keys[] = {"jobId", "zorbitId", "miningAppId"};
    // The mining record of a backup job goes with that job's row.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // A mining job lists its jobs by mining application and mining job.
    static constexpr const char* indexes[] = {"miningAppId, miningJobId"};
};
KMDB_SCHEMA_CLASS(JMJobMiningStats);

class JMJobMiningStats : public KMDBTable<JMJobMiningStats_def, JMJobMiningStats_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobMiningStats);
