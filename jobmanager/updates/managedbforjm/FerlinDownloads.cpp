// The update files of software-update jobs: one download row per file, its
// status set as the download goes on, and the rows read back.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/KmString.h"

namespace {

// A version or file name stays a LIKE pattern (its % and _ are wildcards);
// only its quotes are escaped.
std::string pattern(const char* text) { return kmdb::escapeSqlText(text != nullptr ? text : ""); }

}  // namespace

// A null version is stored as empty text, and the file name stays empty unless one is given. The
// result is true only when the insert succeeds. A duplicate on a unique key returns false without
// a log line.
bool KMManageDBForJM::addNewFerlinPatch(long long jobId, unsigned long zorbitId, int osType, const char* version,
                                        bool isSrvPack, unsigned long updateNumber, KMFerlinDownloadStatus status,
                                        int minorVersion, int downloadType, const char* fileName, DBtran* tran)
{
    JMFerlinDownloadStatus t(tran);
    JMFerlinDownloadStatus_t& row = *t.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = static_cast<int>(zorbitId);
    row.OSType = osType;
    // The row keeps at most 10 characters of the version, 255 of the name.
    kmstrcpy(row.FVersion, version != nullptr ? version : "", sizeof row.FVersion);
    row.isSrvPack = isSrvPack ? 1 : 0;
    row.updateNumber = static_cast<int>(updateNumber);
    row.status = status;
    row.SpMinorVersion = minorVersion;
    row.downloadType = downloadType;
    row.filename[0] = '\0';
    if (fileName != nullptr)
        kmstrcpy(row.filename, fileName, sizeof row.filename);
    const int rc = t.rowInsert(true);
    if (rc != 0 && rc != DB_DUP_UNIQUE)
        m_event.DebugJob(kDbTag, jobId, "Failed to insert a row in the JMFerlinDownloadStatus table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
    // For example, an insert that hits an existing unique row returns DB_DUP_UNIQUE, which is
    // silent but still false.
    return rc == 0;
}

bool KMManageDBForJM::addNewFerlinPatch(long long jobId, unsigned long zorbitId, int osType, const char* version,
                                        bool isSrvPack, unsigned long updateNumber, KMFerlinDownloadStatus status,
                                        int minorVersion, DBtran* tran)
{
    // Stores downloadType 0 and an empty file name.
    return addNewFerlinPatch(jobId, zorbitId, osType, version, isSrvPack, updateNumber, status, minorVersion, 0,
                             nullptr, tran);
}

// Rows are matched on job, zorbit, OS, version pattern, service pack flag, update number and minor
// version. A file name adds one more LIKE condition.
bool KMManageDBForJM::updateFerlinDownloadStatus(long long jobId, unsigned long zorbitId, int osType,
                                                 const char* version, bool isSrvPack, unsigned long updateNumber,
                                                 KMFerlinDownloadStatus status, int minorVersion, const char* fileName,
                                                 DBtran* tran)
{
    JMFerlinDownloadStatus t(tran);
    const char* const condition = "jobId = %d AND zorbitId = %ld AND OSType = %ld AND FVersion LIKE '%s' AND "
                                  "isSrvPack = %ld AND updateNumber = %ld AND SpMinorVersion = %ld";
    // Without a file name, the pattern of an empty name is still passed but has no placeholder in
    // the shorter where text.
    const std::string where = fileName != nullptr ? std::string(condition) + " AND filename LIKE '%s'" : condition;
    t.setWhere(where.c_str(), static_cast<int>(jobId), zorbitOrLocal(zorbitId), static_cast<long>(osType),
               pattern(version).c_str(), isSrvPack ? 1L : 0L, static_cast<long>(updateNumber),
               static_cast<long>(minorVersion), pattern(fileName).c_str());
    const int rc = t.rowUpdate("status = %ld", static_cast<long>(status));
    // No matching row and duplicate keys are not logged, yet any code other than 0 still returns
    // false.
    if (rc != 0 && rc != DB_NO_DATA && rc != DB_DUP_PRIMARY && rc != DB_DUP_UNIQUE)
        m_event.DebugJob(kDbTag, jobId, "Failed to update rows in JMFerlinDownloadStatus table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

bool KMManageDBForJM::updateFerlinDownloadStatus(long long jobId, unsigned long zorbitId, int osType,
                                                 const char* version, bool isSrvPack, unsigned long updateNumber,
                                                 KMFerlinDownloadStatus status, int minorVersion, DBtran* tran)
{
    // With no file name, the update is not limited to any file.
    return updateFerlinDownloadStatus(jobId, zorbitId, osType, version, isSrvPack, updateNumber, status,
                                      minorVersion, nullptr, tran);
}

// Rows are appended to the vector. The result is true when the vector ends non-empty, so one that
// already held rows gives true even if nothing matched.
bool KMManageDBForJM::getFerlinDownloadStatus(long long jobId, unsigned long zorbitId, const char* fileName,
                                              std::vector<JMFerlinDownloadStatus_t>& rows, DBtran* tran)
{
    JMFerlinDownloadStatus t(tran);
    if (fileName != nullptr)
        t.setWhere("jobId = %d AND zorbitId = %ld AND filename LIKE '%s'", static_cast<int>(jobId),
                   zorbitOrLocal(zorbitId), pattern(fileName).c_str());
    else
        t.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), zorbitOrLocal(zorbitId));
    const int rc = kmdb::forEachRow(t, [&](const JMFerlinDownloadStatus_t& row) { rows.emplace_back(row); });
    // DB_NO_DATA is how a complete read ends, and any other code is logged as an error.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::getFerlinDownloadStatus()", 0,
                         "Database error encountered when fetching from table [JMFerlinDownloadStatus], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return !rows.empty();
}
