// Install and update jobs: the updates a client reports as installed, the
// download counter of a patch job, the running install jobs, the
// copy-software option, the remote cache client and the file-system package
// of an install job.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "Db/Tbl/JMJobInfo.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

namespace {

// Option key that isCopySoftwareJob passes unchanged to getOptionBool.
constexpr unsigned long long kCopySoftwareOption = 1367892680ULL;
// Item number under which insertRemoteCacheClient writes its row through
// insertOneRowInJMMiscTable.
constexpr int kRemoteCacheItem = 82;

// Package ids that getPackageInfoForInstallJob counts as a file-system package; any other id is
// logged and skipped.
bool isFileSystemPackage(int id) { return id == 551 || id == 702 || id == 1101; }

}  // namespace

// Writes the reported installed-updates text into one client's status row, then refreshes the
// job's last state-change time; true only when the row update does not fail and the time update
// returns 0.
bool KMManageDBForJM::updateFerlinUpdateInstalledUpdates(long long jobId, unsigned long clientId,
                                                         unsigned long zorbitId, const char* installedUpdates,
                                                         DBtran* tran)
{
    // A zorbit id of 0 is replaced by the default zorbit id from JMAppMgr, and that resolved value
    // is also the one passed to the time update.
    const long zorbit =
        zorbitId != 0 ? static_cast<long>(zorbitId) : static_cast<long>(JMAppMgr::getDefaultZorbitID());
    JMFerlinUpdateStatus t(tran);
    t.setWhere("jobId = %lld AND zorbitId = %ld AND clientId = %ld", jobId, zorbit, static_cast<long>(clientId));
    // A null text is stored as an empty string; the text is escaped because it is placed inside
    // single quotes in the SET clause.
    const int rc = t.rowUpdate("installedUpdates = '%s'",
                               kmdb::escapeSqlText(installedUpdates != nullptr ? installedUpdates : "").c_str());
    // DB_NO_DATA (no row matched) is not treated as a failure here, so a missing row still leads
    // on to the state-change time update.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to update row in JMFerlinUpdateStatus table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return updateJobLastStateChangeTime(jobId, static_cast<unsigned long>(zorbit)) == 0;
}

// Reads ObjectsDone from the job's admin-job row under the default zorbit; a missing row and a
// read error are logged apart, and both return false.
bool KMManageDBForJM::getFilesDownloadedForPatchUpdate(long long jobId, long long& count)
{
    // Reset first, so count is 0 on every false return.
    count = 0;
    JMAdminJobInfoTable t(nullptr);
    t.setWhere("jobId = %ld AND zorbitId = %ld", static_cast<long>(jobId), static_cast<long>(getDefaultZorbitID()));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        count = t.getDataPtr()->ObjectsDone;
        return true;
    }
    if (rc == DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getFilesDownloadedForPatchUpdate(), Failed to retrieve row from "
                         "[JMAdminJobInfoTable] for jobID = [%lld]. Record not found",
                         jobId);
    else
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getFilesDownloadedForPatchUpdate(), Failed to retrieve row from "
                         "[JMAdminJobInfoTable] for jobID = [%lld]. Error [%d] = %s",
                         jobId, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Collects the ids of running install jobs for operation 1, 2 or 3; any other operation is refused
// before the table is read.
bool KMManageDBForJM::getRunningInstallJobs(std::vector<long long>& jobIds, KMJobCntlOp operation, DBtran* tran)
{
    const char* const tag = "JMManageDB::getRunningInstallJobs()";
    JMJobInfo t(tran);
    // Operations 1 and 2 skip jobs in the listed states, while operation 3 takes every job of
    // these op types whatever its state.
    if (operation == 1 || operation == 2) {
        t.setWhere("opType IN (35,36,67,68) AND state NOT IN (%d,%d,%d,%d,%d)", 6, 7, 8, 13, 18);
    } else if (operation == 3) {
        t.setWhere("opType IN (35,36,67,68)");
    } else {
        m_event.DebugJob(tag, 0, "Operation Type should be STOP or WAKEUP for Installed Updates Jobs");
        return false;
    }
    // Ids are appended to whatever jobIds already holds; it is not cleared first.
    const int rc = kmdb::forEachRow(t, [&](const JMJobInfo_t& row) { jobIds.push_back(row.jobId); });
    // forEachRow ends with DB_NO_DATA once it runs past the last row, so that code means success
    // even when no row matched; ids appended before an error stay in jobIds.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(tag, 0, "Database error encountered when opening table [JMJobInfo], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

// Reads the copy-software option of the job's task; a failed read is logged and returned as false,
// the same answer as an option that is off.
bool KMManageDBForJM::isCopySoftwareJob(long long jobId)
{
    EvAdmTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    bool copySoftware = false;
    if (task.getOptionBool(kCopySoftwareOption, copySoftware) != 0) {
        m_event.Error("isCopySoftwareJob", "Error. Failed to check if job [%lld] is copy software job", jobId);
        return false;
    }
    return copySoftware;
}

bool KMManageDBForJM::insertRemoteCacheClient(long long jobId, unsigned long zorbitId, unsigned long long first,
                                              unsigned long long second, DBtran* tran)
{
    // Both values are cast to int before they are stored, and the zorbit id goes last in the call.
    return insertOneRowInJMMiscTable(jobId, kRemoteCacheItem, static_cast<int>(first), static_cast<int>(second),
                                     nullptr, tran, zorbitId) == 0;
}

// Parses the job's option XML and reports whether any client composition lists a file-system
// package; true with the flag set on the first match, false when a step fails or nothing matches.
bool KMManageDBForJM::getPackageInfoForInstallJob(long long jobId, bool& hasFileSystemPackage, DBtran*,
                                                  unsigned long long)
{
    hasFileSystemPackage = false;
    EvTask task(static_cast<unsigned long long>(jobId), 0, nullptr, false);
    std::string xml;
    const int rc = task.getXMLOptions(xml);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "EvTask failed to return TMJobOption XML with errorCode: [%d]", rc);
        return false;
    }
    // The options may carry the account that reaches the clients: their
    // size goes to the log, not their text.
    m_event.DebugJob(4, kDbTag, jobId, "TMJobOption XML value from EVTask. Length: [%zu]", xml.size());
    // An empty options text returns false without an error line, since there is nothing to parse.
    if (xml.empty())
        return false;
    TMMsg::JobOption options;
    const int parsed = options.unserialize(xml);
    if (parsed != WXMSG_OK) {
        m_event.DebugJob(kDbTag, jobId, "Error [%d]. Unable to unserialize xml of [%zu] characters ", parsed,
                         xml.size());
        return false;
    }

    // Path followed: options field 3 to installer, field 12 to properties, field 5 to packages,
    // list 14 of compositions, then list 2 of packages in each; each step is checked with isSet
    // first.
    const WXMessageBase* installer =
        options.isSet(3) ? options.getObjectAccessor(false, false, 3, 3, 0, 0, 12, 375) : nullptr;
    const WXMessageBase* properties =
        installer != nullptr && installer->isSet(12) ? installer->findMessage(12) : nullptr;
    if (properties == nullptr) {
        m_event.DebugJob(kDbTag, jobId, "Installer properties are missing for this install job xml");
        return false;
    }
    const WXMessageBase* packages = properties->isSet(5) ? properties->findMessage(5) : nullptr;
    if (packages == nullptr || !packages->isSet(14)) {
        m_event.DebugJob(kDbTag, jobId, "Package information is missing for this install job");
        return false;
    }
    // A composition without contents only writes a log line and the walk goes on with the next
    // composition.
    for (const WXMessageBase& composition : packages->getlistobject(14, 20)) {
        const WXMessageBase* contents = composition.isSet(12) ? composition.findMessage(12) : nullptr;
        if (contents == nullptr || !contents->isSet(2)) {
            m_event.DebugJob(2, kDbTag, jobId,
                             "Client Composition information is not present as part of this install job XML");
            continue;
        }
        for (const WXMessageBase& package : contents->getlistobject(2, 2)) {
            // The package id is field 1 of the package, cast to int.
            const int id = static_cast<int>(package.getint64(1));
            if (isFileSystemPackage(id)) {
                m_event.DebugJob(2, kDbTag, jobId, "FS Package [%d] is present as part of this install Job XML", id);
                hasFileSystemPackage = true;
                // Returns at the first match, so packages after it are not read.
                return true;
            }
            m_event.DebugJob(2, kDbTag, jobId, "Package [%d] present in the XML is not valid FS Package", id);
        }
    }
    return false;
}
