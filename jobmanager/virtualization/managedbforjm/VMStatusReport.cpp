// A virtual-server job's virtual machines handed back as messages or XML:
// the status report built from their rows and properties, the failed ones
// of the previous job, the ones picked for a synthetic full.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/KMDBWrappers.h"
#include "Db/Proc/JMGetFailureReasonMsgId.h"
#include "Db/Proc/JMPopulatePickedJobsInfo.h"
#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/DBtable.h"
#include "platform/event/EventMessageContainer.h"
#include "platform/msg/VMReports.h"

namespace {

constexpr const char* kGetVMInfoTag = "getVMInfo";

// The fields of one virtual machine, from its status row, its properties
// and its client's properties.
void fillVMRecord(JobManager::VMUpdateInfo& r, const JMFerlinUpdateStatus_t& row, JMVMProp& vm,
                  ClientProperties& client, const std::string& vmName)
{
    // Status, type, strings and identifiers are always written, even when zero or empty. The
    // numbers further down are written only when they pass their lambda's test.
    r.setint64(1, 1, row.clientId);
    // An empty vmName falls back to the client name stored in the status row.
    r.setstring(2, 2, vmName.empty() ? std::string(row.clientName) : vmName);
    r.setint64(3, 6, vm.getVMStatus());
    r.setint64(4, 7, vm.getVMBackupType());
    r.setstring(5, 8, vm.getVMTransportMode());
    r.setstring(6, 12, vm.getVMCBTStatus());
    r.setstring(13, 28, vm.getVMFailureReason());
    r.setstring(15, 33, vm.getVMGUID());
    r.setstring(16, 37, vm.getVMAgent());
    r.setstring(18, 42, vm.getVMHost());
    r.setstring(33, 72, vm.getApplJobDetails());
    r.setstring(43, 94, vm.getESXProxy());

    // nonZero skips only 0, so a negative value is still written. positive also skips negatives,
    // so a pseudo job id of -1 is left out.
    auto nonZero = [&](int m, int i, long long v) {
        if (v != 0)
            r.setint64(m, i, v);
    };
    auto positive = [&](int m, int i, long long v) {
        if (v > 0)
            r.setint64(m, i, v);
    };
    const unsigned long start = vm.getVMBackStartTime(), end = vm.getVMBackEndTime();
    nonZero(7, 16, static_cast<long long>(vm.getVMSize()));
    nonZero(11, 26, static_cast<long long>(start));
    nonZero(12, 27, static_cast<long long>(end));
    // The duration is written only for a complete, ordered pair. Start 100 and end 160 give 60. A
    // missing start or end, or an end before the start, writes nothing.
    if (start != 0 && end != 0 && end >= start)
        r.setint64(58, 118, static_cast<int>(end - start));
    nonZero(8, 17, static_cast<long long>(vm.getVMUsedSpace()));
    nonZero(14, 32, vm.getVMStubStatus());
    nonZero(17, 41, static_cast<long long>(vm.getVMPoweredOffSince()));
    if (vm.getIsArchivedByCurrentJob())
        r.setint64(21, 51, 1);
    if (vm.getIsPoweredOffByCurrentJob())
        r.setint64(22, 52, 1);
    nonZero(20, 50, static_cast<long long>(vm.getVMGuestSize()));
    nonZero(31, 70, static_cast<int>(vm.getSyncStatus()));
    nonZero(32, 71, static_cast<long long>(vm.getLastSyncedBkpJob()));
    nonZero(40, 91, static_cast<long long>(vm.getApplAwareWorkFlowJobId()));
    nonZero(24, 57, vm.getHostCPUSockets());
    positive(36, 84, vm.getPseudoVMJobId());
    if (!vm.getBackupSetGuid().empty())
        r.setstring(44, 98, vm.getBackupSetGuid());
    nonZero(46, 103, static_cast<long long>(vm.getTotalFiles()));
    nonZero(47, 104, static_cast<long long>(vm.getSuccessfulCIedFiles()));
    nonZero(48, 105, static_cast<long long>(vm.getFailedCIedFiles()));
    nonZero(45, 102, vm.getVmSourceBkpJobId());
    nonZero(53, 110, vm.getArchFileId());
    positive(37, 85, vm.getAppId());
    if (!vm.getAppGuid().empty())
        r.setstring(54, 111, vm.getAppGuid());
    positive(42, 93, vm.getBkpLevel());
    positive(57, 117, vm.getLastSuccessfulBackupTime());
    if (vm.getCurrentThroughput() > 0)
        r.setDouble(59, vm.getCurrentThroughput());
    if (vm.getAverageThroughput() > 0)
        r.setDouble(60, vm.getAverageThroughput());

    // The client's own texts, each empty when it cannot be read.
    struct ClientText {
        int member, index;
        int (ClientProperties::*get)(std::string&, void*);
    };
    static const ClientText kTexts[] = {
        {39, 87, &ClientProperties::getVMDatastore},       {19, 46, &ClientProperties::getVMToolsVersion},
        {34, 76, &ClientProperties::getVMInstanceSize},    {10, 22, &ClientProperties::getVMOperatingSystem},
        {9, 18, &ClientProperties::getVMHardwareVersion},  {35, 80, &ClientProperties::getVMHostVersion},
    };
    for (const ClientText& t : kTexts) {
        std::string text;
        // Calls the getter through its member pointer on this VM's client.
        if ((client.*t.get)(text, nullptr) != 0)
            text.clear();
        r.setstring(t.member, t.index, text);
    }
}

}  // namespace

// Builds one VMUpdateInfo for each JMFerlinUpdateStatus row of the job, leaving out virtual
// machines that have no properties. It returns -1 on a serialize failure, a property-read error or
// a cursor error. reply is written only on success, so a failure leaves it untouched.
int KMManageDBForJM::getVMInfo(JobManager::VMInfoReq& request, JobManager::VMInfoResp& reply)
{
    using namespace JobManager::VMReports;
    JMFerlinUpdateStatus rows(nullptr);
    std::string xml;
    // The request is serialized only to log it, but a failure still aborts before any read.
    const int serialized = request.serialize(xml);
    if (serialized != WXMSG_OK) {
        m_event.DebugJob(kGetVMInfoTag, 0, "Unable to serialize xml object for tagName [%s]. Error [%d]",
                         request.getTagName().c_str(), serialized);
        return -1;
    }
    const long long jobId = request.getint64(kJobId);
    int zorbitId = static_cast<int>(request.getint64(kZorbitId));
    m_event.DebugJob(5, kGetVMInfoTag, jobId, "VMUpdateInfoReq is :%s", xml.c_str());
    // A zorbit id of 0 in the request is replaced by the default one. The reply carries the
    // replaced value.
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();

    rows.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    std::vector<JobManager::VMUpdateInfo> vms;
    bool propertiesFailed = false;
    const int rc = kmdb::forEachRow(rows, [&](const JMFerlinUpdateStatus_t& row) {
        JMVMProp vm(static_cast<int>(jobId), zorbitId, row.clientId, 0, nullptr);
        // Properties are read per row, so each virtual machine costs its own property and client
        // lookups.
        const long long fetched = vm.FetchVMProperties();
        ClientProperties client(static_cast<unsigned long>(row.clientId));
        std::string vmName;
        client.getVMName(vmName);
        if (fetched == DB_NO_DATA)
            return true;  // a virtual machine without properties is left out
        if (fetched != 0) {
            m_event.DebugJob("JMVMProp::FetchVMProperties()", jobId,
                             "Database error (Error code [%d]) encountered when fetching VM props for client ID [%d].",
                             static_cast<int>(fetched), row.clientId);
            // The flag carries the property error out of the callback, because the row walk's own
            // code cannot report it.
            propertiesFailed = true;
            return false;
        }
        JobManager::VMUpdateInfo entry;
        fillVMRecord(entry, row, vm, client, vmName);

        // A non-empty status message triggers a lookup of the failure-reason message id. A failed
        // lookup is logged, and the entry is then kept without a message.
        if (row.statusMessage[0] != '\0') {
            JMGetFailureReasonMsgId message(nullptr);
            message.setValues(static_cast<int>(jobId), row.clientId, zorbitId);
            const int found = getOneRow(&message, false, -1, 0);
            if (found != 0) {
                m_event.DebugJob(kDbTag, jobId,
                                 "Failed to get one row from [JMFailureReasonMsg] for job [%lld], Error [%d] = [%s].",
                                 jobId, found, DBtable::getErrorStr(found).c_str());
            } else {
                Common::EventMessage event;
                event.setint64(evmsg::kMessageId, evmsg::kMessageId, message.getDataPtr()->messageId);
                entry.setMessage(25, event);
            }
        }
        std::string entryXml;
        entry.serialize(entryXml);
        m_event.DebugJob(5, kGetVMInfoTag, jobId, "xmlVMUpdateInfo is :%s", entryXml.c_str());
        vms.push_back(entry);
        return true;
    });
    // The flag is checked first, so a property error returns -1 whatever code the row walk
    // produced.
    if (propertiesFailed)
        return -1;
    // Reaching the end of the rows shows as DB_NO_DATA. Any other code, 0 included, is treated as
    // a cursor error.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::getVMInfo()", jobId,
                         "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return -1;
    }
    reply.setint64(kJobId, kJobId, jobId);
    reply.setint64(kZorbitId, kZorbitId, zorbitId);
    reply.setMessageList(kVMs, vms);
    return 0;
}

// Sends the subclient and op type to the failed-VMs procedure and unserializes its reply into
// answer. It returns false at the first step that fails, after logging that step.
bool KMManageDBForJM::getFailedVMsForPreviousJob(long long jobId, int subclientId, KMOpType opType,
                                                 JobManager::GetFailedVMsResp& answer)
{
    using namespace JobManager::VMReports;
    JobManager::GetFailedVMsReq request;
    request.setint64(kSubclientId, kSubclientId, subclientId);
    request.setint64(kOpType, kOpType, static_cast<int>(opType));
    std::string text;
    int rc = request.serialize(text, false);
    if (rc != WXMSG_OK) {
        m_event.DebugJob(kDbTag, jobId, "Failed to serialize [JobManager::GetFailedVMsReq] with error [%d]", rc);
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Serialized request for getting failed VMs [%s]", text.c_str());

    std::string response;
    rc = App_ExecuteSP().executeStoredProcedure(kFailedVMsProcedure, text, response, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to execute get failed VM information SP with error [%d]", rc);
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Got response from get failed VMs [%s]", response.c_str());

    rc = answer.unserialize(response);
    if (rc != WXMSG_OK) {
        m_event.DebugJob(kDbTag, jobId, "Failed to unserialize [JobManager::GetFailedVMsResp] with error [%d]. XML [%s].",
                         rc, response.c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::populateVMsForSyntheticFull(long long jobId, unsigned long zorbitId, std::string& xml,
                                                  DBtran* tran)
{
    // xml is cleared first, so nothing from an earlier use survives in it.
    xml.clear();
    SprocWrapper<JMPopulatePickedJobsInfo, JMPopulatePickedJobsInfo_t> proc(kDbTag, tran);
    proc.getCursor()->setValues(static_cast<int>(jobId), static_cast<int>(zorbitId));
    const int rc = proc.getXMLFromCursor(xml, nullptr, false, true);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Error in processing JMPopulatePickedJobsInfoProc.  errorcode [%d]", rc);
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Successfully populated VM info records for synth full job.");
    return true;
}
