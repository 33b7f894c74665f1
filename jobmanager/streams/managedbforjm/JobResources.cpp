// The resource history of a job brought up to date from the reservations the
// media manager holds for it, and the job's library and drive lists.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetJobResources.h"
#include "Db/TXView/JMJobResourceHistory.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/MMResourceToJob.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/time/StatsDBModifiedTime.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsageTag = "KMManageDBForJM::updateResourceUsage()";
constexpr const char* kIdentity =
    "jobId = %d AND zorbitId = %d AND phaseNum = %d AND attemptNum = %d AND \t\t\t\t\treservationId = %d AND StreamId "
    "= %d AND VolumeId = %d AND MediaId = %d AND DriveId = %d  AND ClientId = %d AND \t\t\t\t\tMasterPoolId = %d AND "
    "DrivePoolId = %d AND ReservationType = %d AND copyId = %d";

// A list of names as the job's row keeps it: each name once, in the order met,
// each followed by ", " until the end is cut off. Names are compared whole,
// so a name that ends another one listed still gets its place.
class NameList {
public:
    void add(const char* name)
    {
        if (std::find(m_names.begin(), m_names.end(), name) != m_names.end())
            return;
        m_names.emplace_back(name);
        m_text += name;
        m_text += ", ";
    }
    std::string text() const { return m_text.size() > 2 ? m_text.substr(0, m_text.size() - 2) : m_text; }

private:
    std::vector<std::string> m_names;
    std::string m_text;
};

bool isPassedOver(const JMGetJobResources_t& r) { return r.jobid_h == 0 && r.jobid_l == 0; }

}  // namespace

bool KMManageDBForJM::updateResources(long long jobId, bool insertHistory, bool readHeld, unsigned long zorbitId)
{
    const int now = static_cast<int>(std::time(nullptr));
    const int job = static_cast<int>(jobId);
    bool result = true;
    // Any failure to close or reopen a history row is only logged by this lambda and never changes
    // the answer, because the history rows are kept in step with the reservations but are not what
    // callers act on.
    const auto historyUpdateFailed = [&](int rc) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to update job info, in table [JMJobResourceHistory], for field [ReleaseTime] with error "
                         "[%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    };

    // One unit, so that recording a reservation (look for its row, insert
    // it) is not done twice by two callers, and no reader sees the held rows
    // closed for a moment. When no unit can be had, each statement runs on
    // its own and reports its own failure.
    DBtran unit(false);
    // If the unit cannot be started, tran stays null and every table object below is built on
    // nullptr, so each statement commits alone.
    DBtran* tran = unit.startTran() == 0 ? &unit : nullptr;
    // Gives the answer for each way out of the method: with a unit it commits first, and a failed
    // commit turns any answer into false. Without a unit the answer passes through unchanged.
    const auto finish = [&](bool answer) {
        if (tran == nullptr)
            return answer;
        const int rc = tran->commitTran(false);
        if (rc == 0)
            return answer;
        m_event.DebugJob(kUsageTag, jobId,
                         "Failed to commit the resources of the job in table [JMJobResourceHistory], Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    };

    {
        JMJobResourceHistory history(tran);
        // This closes every history row of the job in this zorbitId that is still open, stamping
        // it with now. Reservations still held are reopened further down, so only the ones given
        // up keep this release time.
        history.setWhere("jobId = %d AND zorbitId = %ld AND ReleaseTime = 0", job, static_cast<long>(zorbitId));
        const int rc = history.rowUpdate("ReleaseTime = %d, modifiedTime = %lld", now, setStatsDBModifiedTime(0));
        // DB_NO_DATA here only means the job had no open rows, which is normal on its first call.
        if (rc != 0 && rc != DB_NO_DATA)
            historyUpdateFailed(rc);
    }
    // A caller that does not want the held reservations read stops after the close. The library
    // and drive lists of JMJobInfo are then left as they were.
    if (!readHeld)
        return finish(true);

    std::vector<JMGetJobResources_t> held;
    {
        JMGetJobResources resources(tran);
        resources.setIsolationType(4);
        resources.setValues(0, job);
        // All rows are copied out first, so that the cursor is finished before any other statement
        // runs in the same unit.
        const int rc = kmdb::forEachRow(resources, [&](const JMGetJobResources_t& row) { held.push_back(row); });
        // forEachRow ends with DB_NO_DATA once every row has been read, so any other code is a
        // real error. Rows fetched before the error are still processed, and only the answer
        // becomes false.
        if (rc != DB_NO_DATA) {
            m_event.DebugJob(kUsageTag, jobId,
                             "Database error encountered while using SP [JMGetJobResources], Error = [%d], [%s].", rc,
                             DBtable::getErrorStr(rc).c_str());
            result = false;
        }
    }

    NameList drives, libraries;
    for (const JMGetJobResources_t& r : held) {
        // A row whose two job id halves are both zero adds nothing: no drive or library name, no
        // history row, and no reopen.
        if (isPassedOver(r))
            continue;
        // The lists are built from every held row whether or not history is inserted, so
        // updateResourcesReleased with readHeld still refreshes JMJobInfo.
        drives.add(r.driveName);
        libraries.add(r.libraryName);
        if (insertHistory) {
            JMJobResourceHistory probe(tran);
            probe.setIsolationType(4);
            // The probe matches on every identifying column, so the same reservation seen on a
            // later call finds its row and is not inserted twice.
            probe.setWhere(kIdentity, job, r.zorbitId, r.currentPhase, r.currentAttempt, r.reservationId, r.streamid,
                           r.volumeid, r.mediaid, r.driveid, r.mmhostid, r.masterPoolId, r.drivePoolId,
                           r.reservationType, r.copyId);
            const int found = getOneRow(&probe, false, -1, 0);
            if (found == DB_NO_DATA) {
                JMJobResourceHistory insert(tran);
                JMJobResourceHistory_t& h = *insert.getDataPtr();
                h.jobId = job;
                h.zorbitId = r.zorbitId;
                h.phaseNum = r.currentPhase;
                h.attemptNum = r.currentAttempt;
                h.reservationId = r.reservationId;
                h.StreamId = r.streamid;
                h.VolumeId = r.volumeid;
                h.MediaId = r.mediaid;
                h.DriveId = r.driveid;
                h.ClientId = r.mmhostid;
                h.MasterPoolId = r.masterPoolId;
                h.DrivePoolId = r.drivePoolId;
                // ReservationTime is when this method first saw the reservation, while RMTimeStamp
                // keeps the time the reservation itself carries.
                h.ReservationTime = now;
                h.ReservationType = r.reservationType;
                h.copyId = r.copyId;
                h.RMTimeStamp = r.reservationTime;
                h.modifiedTime = setStatsDBModifiedTime(0);
                const int rc = insert.rowInsert(true);
                // The codes listed here count as no failure, because a row that is already
                // present, or an insert that affected nothing, leaves the history as it should be.
                // Other codes are logged but do not change the answer.
                if (rc != 0 && rc != 1016 && rc != DB_DUP_PRIMARY && rc != DB_DUP_UNIQUE && rc != DB_NO_DATA)
                    m_event.DebugJob(kUsageTag, jobId,
                                     "Failed to insert a database row in table [JMJobResourceHistory], Error [%d], [%s].",
                                     rc, DBtable::getErrorStr(rc).c_str());
            } else if (found != 0) {
                m_event.DebugJob(kUsageTag, jobId,
                                 "Error [%d] while fetching info for \t\t\t\t\tjobId = %d AND zorbitId = %d AND phaseNum = "
                                 "%d AND attemptNum = %d AND \t\t\t\t\treservationId = %d AND StreamId = %d AND VolumeId = "
                                 "%d AND MediaId = %d AND DriveId = %d  AND ClientId = %d AND \t\t\t\t\tMasterPoolId = %d "
                                 "AND DrivePoolId = %d AND ReservationType = %d AND copyId = %d",
                                 found, job, r.zorbitId, r.currentPhase, r.currentAttempt, r.reservationId, r.streamid,
                                 r.volumeid, r.mediaid, r.driveid, r.mmhostid, r.masterPoolId, r.drivePoolId,
                                 r.reservationType, r.copyId);
            }
        }
        JMJobResourceHistory reopen(tran);
        // This reopens the rows of this reservation that the close above stamped, and also any
        // closed earlier for the same phase, attempt and reservation. The filter does not include
        // zorbitId.
        reopen.setWhere("jobId = %d AND phaseNum = %d AND attemptNum = %d AND reservationId = %d AND ReleaseTime <> 0",
                        job, r.currentPhase, r.currentAttempt, r.reservationId);
        const int rc = reopen.rowUpdate("ReleaseTime = 0");
        if (rc != 0 && rc != DB_NO_DATA)
            historyUpdateFailed(rc);
    }

    {
        JMJobInfo info(tran);
        info.setWhere("jobId = %ld AND zorbitId = %ld", static_cast<long>(job), static_cast<long>(zorbitId));
        // Both lists are escaped before they go into the N'' literals. With no held rows both
        // columns become empty strings, for example "" rather than the previous "drive1, drive2".
        const int rc = info.rowUpdate("libraryList = N'%s', driveList = N'%s'",
                                      kmdb::escapeSqlText(libraries.text()).c_str(),
                                      kmdb::escapeSqlText(drives.text()).c_str());
        if (rc != 0 && rc != DB_NO_DATA)
            m_event.DebugJob(kUsageTag, jobId, "Failed to update library/drive list in JMJobInfo, Error [%d], [%s].", rc,
                             DBtable::getErrorStr(rc).c_str());
    }

    // The answer is false only after a failed cursor read or a failed commit. Failed inserts and
    // failed updates were logged but do not affect it.
    return finish(result);
}

bool KMManageDBForJM::updateResourceUsage(long long jobId, unsigned long zorbitId)
{
    // This records new history rows as well as closing and reopening the existing ones.
    return updateResources(jobId, true, true, zorbitId);
}

bool KMManageDBForJM::updateResourcesReleased(long long jobId, bool readHeld, unsigned long zorbitId)
{
    // This never inserts history. With readHeld false it only stamps ReleaseTime on every open row
    // of the job.
    return updateResources(jobId, false, readHeld, zorbitId);
}

bool KMManageDBForJM::updateResourceUsageByReservationId(int reservationId)
{
    MMResourceToJob links(nullptr);
    links.setIsolationType(4);
    links.setWhere("ReservationId = %d", reservationId);
    // The ordering puts all links of one job next to each other, so comparing with the previous
    // job id is enough to update each job once.
    links.setOrderBy("JobId_h, JobId_l");
    // Starting at 0 also means a link whose JobId_l is 0 is never passed on.
    long long lastJobId = 0;
    bool result = true;
    const int rc = kmdb::forEachRow(links, [&](const MMResourceToJob_t& row) {
        // Only the low half of the job id is used as the job id.
        const long long jobId = row.JobId_l;
        if (jobId == lastJobId)
            return;
        // Each job gets its own call, with its own unit, in the default zorbitId. result holds the
        // answer of the most recent call.
        result = updateResourceUsage(jobId, static_cast<unsigned long>(getDefaultZorbitID()));
        lastJobId = jobId;
    });
    // A cursor error makes the answer false even after some jobs have already been updated and
    // committed.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::updateResourceUsageByReservationId()", 0,
                         "Database error encountered when fetching from MMResourceToJob table for reservation Id [%d]. "
                         "Error = [%d], [%s].",
                         reservationId, rc, DBtable::getErrorStr(rc).c_str());
        result = false;
    }
    return result;
}
