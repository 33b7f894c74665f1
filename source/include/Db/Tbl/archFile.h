/*
 * Declares ArchFile: one row per archive file, with a name of up to 8193 characters, a storage
 * policy given through archGroupId, a 2049-character objName1, and application, type, time, job,
 * backup-level, validity, cloud, content-index and pushed-item fields. id is the serial column,
 * but both the key and the sort order pair it with zorbitId.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ArchFile_COLUMNS(COL) \
    COL(id, i) \
    COL(name, u, 8193) \
    COL(zorbitId, i) \
    COL(archGroupId, i) \
    COL(objName1, s, 2049) \
    COL(flags, i) \
    COL(appId, i) \
    COL(fileType, i) \
    COL(cTime, i) \
    COL(jobId, i) \
    COL(backupLevel, i) \
    COL(isValid, i) \
    COL(cloudId, i) \
    COL(contentIndexTime, i) \
    COL(nPushedItems, i)

KMDB_ROW_STRUCT(ArchFile, ArchFile_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ArchFile_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchFile);
    static constexpr const char* name = "ArchFile";
    static constexpr const char* objectName = "archFile";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/archFile";
    static constexpr const char* revision = "1.55.192.4";
    static constexpr const char* orderBy = "id, zorbitId";
    static constexpr const char* columnList = "id, name, zorbitId, archGroupId, objName1, flags, appId, fileType, cTime, "
                                              "jobId, backupLevel, isValid, cloudId, contentIndexTime, nPushedItems";
    // u8193 and s2049 give the sizes of name and objName1, and the other thirteen columns are all
    // i.
    static constexpr const char* structDef = "i|u8193|i|i|s2049|i|i|i|i|i|i|i|i|i|i|";
    static constexpr const char* keys[] = {"id", " zorbitId"};
    static constexpr const char* serial = "id";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"archGroup", {{"archGroupId", "id"}}, false}
    };
    // The valid files of an application (current-cycle test) and of a job.
    static constexpr const char* indexes[] = {"appId, zorbitId, isValid", "jobId"};
};
KMDB_SCHEMA_CLASS(ArchFile);

class ArchFile : public KMDBTable<ArchFile_def, ArchFile_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ArchFile);
