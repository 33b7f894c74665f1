/*
 * Declares a table of download status rows for a job. Each row carries an OS type, a version
 * string of up to 11 characters, a service pack flag, an update number, a minor version, a
 * download type, a status and a file name. The foreign key to JMJobStats passes false, and no key
 * or serial column is declared.
 */
#pragma once
#include "Db/KMDBFamily.h"

// Not owned by the job's row: inserts store zorbit id 0 unchanged.

#define JMFerlinDownloadStatus_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(OSType, i) \
    COL(FVersion, s, 11) \
    COL(isSrvPack, i) \
    COL(updateNumber, i) \
    COL(status, i) \
    COL(SpMinorVersion, i) \
    COL(downloadType, i) \
    COL(filename, s, 256)

// KMDB_COPY_CTOR is the copy mode chosen for this row struct; no other table here uses it.
KMDB_ROW_STRUCT(JMFerlinDownloadStatus, JMFerlinDownloadStatus_COLUMNS, KMDB_COPY_CTOR);

struct JMFerlinDownloadStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMFerlinDownloadStatus);
    static constexpr const char* name = "JMFerlinDownloadStatus";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMFerlinDownloadStatus";
    static constexpr const char* revision = "1.4.278.3";
    static constexpr const char* orderBy = "";
    static constexpr const char* columnList = "jobId, zorbitId, OSType, FVersion, isSrvPack, updateNumber, status, SpMinorVersion, downloadType, filename";
    static constexpr const char* structDef = "i|i|i|s11|i|i|i|i|i|s256|";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, false}
    };
    // The single index leads with the job pair and then adds OSType and updateNumber. It serves
    // per-job reads and reads of one update for one OS type within a job. With no key declared,
    // duplicate rows for the same four values are not prevented here.
    static constexpr const char* indexes[] = {"jobId, zorbitId, OSType, updateNumber"};
};
KMDB_SCHEMA_CLASS(JMFerlinDownloadStatus);

class JMFerlinDownloadStatus : public KMDBTable<JMFerlinDownloadStatus_def, JMFerlinDownloadStatus_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMFerlinDownloadStatus);
