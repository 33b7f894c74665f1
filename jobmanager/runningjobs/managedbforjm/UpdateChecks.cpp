// Whether jobs run that a software update would disturb: of the whole local
// zorbit (central server), of a client, or through a client as a media agent.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobInfo.h"
#include "platform/db/DBtable.h"
#include "platform/jobquery/KMJobQuery.h"
#include "platform/log/EvDebug.h"

#include <string>

namespace {

// States and op types for the update check. kInstallTypes, kOpType33 and kReportOpType are left
// out of the first whole-zorbit search.
constexpr long kSuspendedState = 5, kSuspendedByRuleState = 14;
constexpr long kInstallTypes[] = {35, 36, 67, 68};
constexpr long kReportOpType = 17, kOpType33 = 33;

}  // namespace

// Returns true when something is running that should hold back the update, and database errors
// also count as running. With wholeZorbit only the local zorbit's jobs are examined. Otherwise the
// client's jobs are checked first, then its media-agent role, stopping at the first hit. Any
// output pointer may be null.
bool KMManageDBForJM::checkJobsRunningBeforeFerlinUpdate(unsigned long clientId, bool wholeZorbit,
                                                         bool checkClientJobs, bool checkMediaAgent,
                                                         bool* reportJobRunning, bool* resourcesOnMediaAgent,
                                                         bool* opType33JobRunning, bool ignoreSuspendedJobs,
                                                         bool ignoreSyntheticFull)
{
    // The report and type-33 flags are cleared only on this path; the client path never writes
    // them.
    if (wholeZorbit) {
        if (reportJobRunning)
            *reportJobRunning = false;
        if (opType33JobRunning)
            *opType33JobRunning = false;
        const long zorbit = static_cast<long>(getDefaultZorbitID());
        JMJobInfo table(nullptr);
        table.setWhere("state NOT IN (%ld,%ld) AND opType NOT IN (%ld,%ld,%ld,%ld,%ld,%ld) AND zorbitId = %ld",
                       kSuspendedState, kSuspendedByRuleState, kInstallTypes[0], kInstallTypes[1], kInstallTypes[2],
                       kInstallTypes[3], kOpType33, kReportOpType, zorbit);
        table.setIsolationType(4);
        table.setTop(1);
        // Only whether a row matches counts: no order, so the first match ends the read.
        table.setOrderBy("");
        // A match returns at once. The report and type-33 flags then stay false even if such jobs
        // exist.
        int rc = getOneRow(&table, false, -1, 0);
        if (rc == 0)
            return true;
        if (rc != DB_NO_DATA) {
            m_event.DebugJob(kDbTag, 0,
                             "KMManageDBForJM::checkJobsRunningBeforeFerlinUpdate(), Failed to check if jobs are "
                             "running for the tarvexserver. Assuming that the jobs are running. Error [%d] = [%s].",
                             rc, DBtable::getErrorStr(rc).c_str());
            return true;
        }
        // Report jobs and type 33 jobs count even when suspended; each sets
        // its own flag.
        bool running = false;
        // Both queries below always run, even after the first finds a row. An error in either
        // marks running but leaves that query's flag false.
        const struct {
            long opType;
            bool* flag;
        } hidden[] = {{kReportOpType, reportJobRunning}, {kOpType33, opType33JobRunning}};
        for (const auto& h : hidden) {
            // setWhere replaces the first query's condition, so these reads filter only by op type
            // and zorbit. setTop(1) is applied again before each read.
            table.setWhere("opType = %ld AND zorbitId = %ld", h.opType, zorbit);
            table.setIsolationType(4);
            table.setTop(1);
            rc = getOneRow(&table, false, -1, 0);
            if (rc == 0) {
                if (h.flag)
                    *h.flag = true;
                running = true;
            } else if (rc != DB_NO_DATA) {
                m_event.DebugJob(kDbTag, 0,
                                 "KMManageDBForJM::checkJobsRunningBeforeFerlinUpdate(), Failed to check if hidden "
                                 "jobs are running for the tarvexserver. Assuming that the jobs are running. Error "
                                 "[%d] = [%s].",
                                 rc, DBtable::getErrorStr(rc).c_str());
                running = true;
            }
        }
        return running;
    }

    // The client check passes app type 0 and fixed switches. Only ignoreSuspendedJobs and
    // ignoreSyntheticFull come from the caller.
    if (checkClientJobs &&
        areJobsRunningForClient(clientId, static_cast<KMAppType>(0), 0, ignoreSuspendedJobs, false,
                                ignoreSyntheticFull, false))
        return true;
    // The first media-agent test asks, by host name, for backups running through the client; a hit
    // sets resourcesOnMediaAgent false. The second asks for resources still allocated on it; a hit
    // sets it true. If no client name is found, the first test is skipped.
    if (checkMediaAgent) {
        JMAppMgr appMgr;
        std::string hostName;
        if (appMgr.getKMClientName(clientId, hostName, true) &&
            areBackupsRunningForMediaAgent(hostName.c_str(), true)) {
            if (resourcesOnMediaAgent)
                *resourcesOnMediaAgent = false;
            return true;
        }
        KMJobQuery query;
        query.init(EvDebug::getHostName());
        bool allocated = false;
        if (query.areResourcesAllocatedOnMediaAgent(clientId, allocated) && allocated) {
            if (resourcesOnMediaAgent)
                *resourcesOnMediaAgent = true;
            return true;
        }
    }
    return false;
}
