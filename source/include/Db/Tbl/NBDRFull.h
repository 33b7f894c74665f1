/*
 * Declares the NBDRFull table: one row per full dump with a timestamp, a state, a directory name,
 * three file names, a job id, a zorbitId and open-length cloudDRFolderName text. Rows are keyed,
 * ordered and serial on id; NBDRDiff rows point at them through full_id, and the jobId index
 * serves lookups by job.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define NBDRFull_COLUMNS(COL) \
    COL(id, i) \
    COL(timeStamp, x) \
    COL(state, i) \
    COL(dirName, s, 256) \
    COL(fileName, s, 256) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(fileName_srm, s, 256) \
    COL(fileName_wendrix, s, 256) \
    COL(cloudDRFolderName, S)

KMDB_ROW_STRUCT(NBDRFull, NBDRFull_COLUMNS, KMDB_COPY_NONE);

struct NBDRFull_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(NBDRFull);
    static constexpr const char* name = "NBDRFull";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/NBDRFull";
    static constexpr const char* revision = "1.9.276.4";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, timeStamp, state, dirName, fileName, jobId, zorbitId, fileName_srm, fileName_wendrix, cloudDRFolderName";
    // The column order differs from NBDRDiff's (dirName first, fileName_srm after zorbitId), so
    // this structDef follows only this table's own columnList.
    static constexpr const char* structDef = "i|x|i|s256|s256|i|i|s256|s256|s|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    static constexpr const char* indexes[] = {"jobId"};
    // The status of the dump's DR backup job, recorded by JMUpdateDRBackupStatus.
    static constexpr const char* extraColumns = "jobStatus INTEGER NOT NULL DEFAULT 0";
};
KMDB_SCHEMA_CLASS(NBDRFull);

class NBDRFull : public KMDBTable<NBDRFull_def, NBDRFull_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(NBDRFull);
