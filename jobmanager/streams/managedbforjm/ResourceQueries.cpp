// Questions about the resources of a job: its current reservations, its
// library and drive lists, and its resource history.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMGetResourceTripletForAtmpt.h"
#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetJobResources.h"
#include "Db/TXView/JMJobResourceHistory.h"
#include "Db/Tbl/JMJobInfo.h"
#include "platform/db/DBtable.h"

#include <string>

// Answers read-only questions about a job's resources, each from its own source. It finds the
// drive name held for a resource id through the JMGetJobResources procedure, and the library and
// drive lists from the job info row. It reads the media agent, library and drive pool of one
// attempt and copy from a cursor, checks whether resource history holds any row for a copy, and
// decides whether a request may still allocate more resources. The methods share only the event
// log and need no call order. getDriveNameForRCID and getResourceTripletForAttempt report success
// when nothing matches and leave their outputs as they were.
bool KMManageDBForJM::getDriveNameForRCID(long long jobId, int rcId, std::string& driveName)
{
    JMGetJobResources resources(nullptr);
    resources.setIsolationType(4);
    // The procedure is called with 0 and the job id narrowed to int; rows whose two job id halves
    // are both zero are skipped.
    resources.setValues(0, static_cast<int>(jobId));
    const int rc = kmdb::forEachRow(resources, [&](const JMGetJobResources_t& r) {
        // The first row with the wanted resource id supplies the name and stops the read.
        if ((r.jobid_h != 0 || r.jobid_l != 0) && r.RCID == rcId) {
            driveName = r.driveName;
            return false;
        }
        return true;
    });
    // An early stop and an exhausted read both count as success, so true with driveName unchanged
    // means no matching resource was found.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::getDriveNameForRCID()", jobId,
                         "Database error encountered while using sp [JMGetJobResources], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::getLibraryAndDrives(long long jobId, std::string& libraryList, std::string& driveList,
                                          unsigned long zorbitId)
{
    JMJobInfo_t row;
    // Any nonzero result from the job info read returns false and leaves both lists untouched.
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::getLibraryAndDrives()", true, true,
                                  nullptr) != 0)
        return false;
    // Null columns become empty strings, so on success both outputs are always overwritten.
    libraryList = row.libraryList ? row.libraryList : "";
    driveList = row.driveList ? row.driveList : "";
    return true;
}

bool KMManageDBForJM::getResourceTripletForAttempt(unsigned long zorbitId, long long jobId, int phaseNum,
                                                   int attemptNum, int copyId, std::string& mediaAgent,
                                                   std::string& libraryName, std::string& drivePoolName, DBtran* tran)
{
    constexpr const char* kTag = "KMManageDBForJM::getResourceTripletForAttempt()";
    JMGetResourceTripletForAtmpt cursor(tran);
    cursor.setValues(static_cast<int>(zorbitId), static_cast<int>(jobId), phaseNum, attemptNum, copyId);
    kmdb::ReadEnd end;
    // Only the cursor's first row is read; end records whether the open or the fetch failed, and
    // that picks the log text below.
    const int rc = kmdb::readFirstRow(cursor, &end);
    if (rc == 0) {
        const JMGetResourceTripletForAtmpt_t& r = *cursor.getDataPtr();
        mediaAgent = r.mediaAgent;
        libraryName = r.libraryName;
        drivePoolName = r.drivePoolName;
        return true;
    }
    // No row is not an error: the call returns true with the three outputs left as they were.
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kTag, jobId,
                     end.openFailed ? "Database error encountered when opening cursor [JMGetResourceTripletForAtmpt], "
                                      "Error = [%d], [%s]."
                                    : "Database error encountered when fetching cursor [JMGetResourceTripletForAtmpt], "
                                      "Error = [%d], [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::isResourcesAllocatedForCopyId(long long jobId, unsigned long phaseNum, unsigned long attemptNum,
                                                    unsigned long copyId, unsigned long zorbitId)
{
    JMJobResourceHistory history(nullptr);
    // The job id is narrowed to int before formatting, and setTop(1) asks for at most one row,
    // which is enough to answer yes or no.
    history.setWhere("jobId = %ld AND zorbitId = %ld AND phaseNum = %ld AND attemptNum = %ld AND copyId = %ld",
                     static_cast<long>(static_cast<int>(jobId)), static_cast<long>(zorbitId),
                     static_cast<long>(phaseNum), static_cast<long>(attemptNum), static_cast<long>(copyId));
    history.setTop(1);
    const int rc = getOneRow(&history, false, -1, 0);
    if (rc == 0)
        return true;
    // A read error also yields false, after logging, so false means either no allocation or a
    // question that could not be answered.
    if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::isResourcesAllocatedForCopyId()", jobId,
                         "Failed to check if resources were allocated for copyId [%lu], Error [%d], [%s].", copyId, rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::canAllocateAdditionalResources(long long jobId, long long attemptStartTime, bool& canAllocate,
                                                     unsigned long zorbitId)
{
    // Cleared first so that a failed read leaves the answer at false.
    canAllocate = false;
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::canAllocateAdditionalResources()", true,
                                  true, nullptr) != 0)
        return false;
    // A request of an earlier attempt of the job is refused.
    canAllocate = row.state == 1 && static_cast<long long>(row.attemptStartTime) == attemptStartTime;
    // true only says the row was read; the answer itself is in canAllocate.
    return true;
}
