/*
 * Declares the NBDRDiff table: each row points through full_id at an NBDRFull row and carries a
 * timestamp, a state, three file names, a job id, a zorbitId and open-length cloudDRFolderName
 * text. Rows are keyed, ordered and serial on id, and the jobId index serves lookups by job.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define NBDRDiff_COLUMNS(COL) \
    COL(id, i) \
    COL(full_id, i) \
    COL(timeStamp, x) \
    COL(state, i) \
    COL(fileName, s, 256) \
    COL(fileName_srm, s, 256) \
    COL(fileName_wendrix, s, 256) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(cloudDRFolderName, S)

// Rows use KMDB_COPY_NONE, as does every table here that has an S or U column.
KMDB_ROW_STRUCT(NBDRDiff, NBDRDiff_COLUMNS, KMDB_COPY_NONE);

struct NBDRDiff_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(NBDRDiff);
    static constexpr const char* name = "NBDRDiff";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/NBDRDiff";
    static constexpr const char* revision = "1.7.276.3";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, full_id, timeStamp, state, fileName, fileName_srm, fileName_wendrix, jobId, zorbitId, cloudDRFolderName";
    // The open-length S column appears as a bare s with no size, while the sized columns keep
    // theirs as s256.
    static constexpr const char* structDef = "i|i|x|i|s256|s256|s256|i|i|s|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // Each diff row names its full dump here: full_id matches NBDRFull.id.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"NBDRFull", {{"full_id", "id"}}, false}
    };
    static constexpr const char* indexes[] = {"jobId"};
    // The status of the dump's DR backup job, recorded by JMUpdateDRBackupStatus.
    static constexpr const char* extraColumns = "jobStatus INTEGER NOT NULL DEFAULT 0";
};
KMDB_SCHEMA_CLASS(NBDRDiff);

class NBDRDiff : public KMDBTable<NBDRDiff_def, NBDRDiff_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(NBDRDiff);
