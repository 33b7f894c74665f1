// The site-replication records a virtual-server job feeds, rewritten when
// the job ends.
#include "jobmanager/JMAppMgr.h"

#include "objmodel/Adapters.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

namespace {

// Tag passed to every error and debug line of updateSiteReplicationLastRunTime.
constexpr const char* kSiteReplicationTag = "updateSiteReplicationLastRunTime";
// Record status values read from member 17: completed records may get the restore time, and a
// running record is set to pending.
constexpr long long kCompleted = 1;
constexpr long long kReplicationRunning = 11;
constexpr long long kPending = 2;

// Job statuses after which completed records get the restore time.
bool stampsRestoreTime(int jobStatus) { return jobStatus == 1 || jobStatus == 3 || jobStatus == 4; }

}  // namespace

// Reads all records for the GUID, keeps those whose replication id appears in the job's VM list
// (or all when there is no list), and writes back one partial update per kept record.
int JMAppMgr::updateSiteReplicationLastRunTime(long long jobId, const char* replicationGuid, long lastRunTime,
                                               std::string vmList, std::string& error, KMJobStatus jobStatus,
                                               DBtran* tran)
{
    // A null GUID is queried and logged as an empty string.
    const char* guid = replicationGuid != nullptr ? replicationGuid : "";
    App::VSAReplicationInfo query;
    query.setstring(2, 2, guid);
    std::vector<App::VSAReplicationInfo> records;
    VSASiteReplication replication;
    int rc = replication.getSiteReplication(query, records, error, tran);
    if (rc != 0) {
        m_event.Error(kSiteReplicationTag, "Failed to get site replication info for replication GUID [%s].  Error [%s]",
                      guid, error.c_str());
        return rc;
    }
    // An empty result is an error (-1), so nothing is written.
    if (records.empty()) {
        m_event.Error(kSiteReplicationTag, "No information returned for replication id [%s]", guid);
        return -1;
    }

    TMMsg::EntityListResp vms;
    // An empty vmList leaves vms unset, so filtered is false and every record of the replication
    // is updated.
    if (!vmList.empty()) {
        m_event.DebugJob(3, kSiteReplicationTag, jobId, "Found list of VMs [%s]", vmList.c_str());
        rc = vms.unserialize(vmList);
        if (rc != WXMSG_OK) {
            // Going on without the filter would rewrite the records of every
            // VM of the replication, other jobs' running ones included.
            m_event.Error(kSiteReplicationTag, "Failed to parse replication id in job options");
            error = "Failed to parse the list of VMs of the job";
            return rc;
        }
    }
    const bool filtered = vms.isSet(1);
    const std::vector<WXMessageBase> listed = filtered ? vms.getlistobject(1, 1) : std::vector<WXMessageBase>();

    std::vector<App::VSAReplicationInfo> updates;
    for (const App::VSAReplicationInfo& record : records) {
        // Matched against member 1 of each listed VM by linear search, so the cost is records
        // times VMs.
        const int replicationId = static_cast<int>(record.getint64(1));
        if (filtered) {
            bool found = false;
            for (const WXMessageBase& vm : listed)
                if (static_cast<int>(vm.getint64(1)) == replicationId) {
                    found = true;
                    break;
                }
            if (!found) {
                m_event.DebugJob(1, kSiteReplicationTag, jobId,
                                 "Skipping replicationId [%d].  Value not found in list of VMs for this job",
                                 replicationId);
                continue;
            }
            m_event.DebugJob(2, kSiteReplicationTag, jobId, "Found replicationId [%d] in list of VMs", replicationId);
        }
        // The update carries only the id, the GUID and the fields changed below; other fields are
        // not set.
        App::VSAReplicationInfo update;
        update.setint64(1, 1, replicationId);
        update.setstring(2, 2, record.getstring(2, 2));
        // The status is written as (17, 44); 17 is the member it is read by.
        const long long status = record.getint64(17);
        // For example, job status 3 with record status 1 writes lastRunTime as decimal text to
        // (14, 32); job status 2 writes no time at all.
        if (stampsRestoreTime(static_cast<int>(jobStatus))) {
            if (status == kCompleted) {
                m_event.DebugJob(2, kSiteReplicationTag, jobId,
                                 "Updating restore time for replication number/GUID [%d/%s]. ", replicationId, guid);
                update.setstring(14, 32, std::to_string(lastRunTime));
            } else {
                m_event.Debug(kSiteReplicationTag,
                              "Not updating restore time for replication number/GUID [%d/%s].  Status needs to be set "
                              "to completed.",
                              replicationId, guid);
            }
        }
        // Applied whatever the job status, so a running record becomes pending even when no
        // restore time is stamped.
        if (status == kReplicationRunning) {
            m_event.DebugJob(2, kSiteReplicationTag, jobId,
                             "Changing status from running to pending for replication number/GUID "
                             "[%d/%s]. ",
                             replicationId, guid);
            update.setint64(17, 44, kPending);
        }
        // Every record that passed the filter is written, even when neither field changed.
        updates.push_back(update);
    }
    return replication.setSiteReplication(updates, error, tran);
}
