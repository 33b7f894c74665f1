// One virtual machine of a status report: its client's properties, its
// per-VM properties, its event as a failure reason, and its status row.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/event/EventMessageContainer.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/strings/KmString.h"
#include "platform/time/MDTime.h"

#include <new>

namespace {

constexpr const char* kTag = "updateVMInfo";
constexpr unsigned long kReportedWithStatus = 0x200;  // virtual-entity flag
// This category value is written on every insert and every update of a virtual machine's status
// row.
constexpr int kVMCategory = 4;
// The copy into statusMessage is given this limit plus one for the terminator.
constexpr size_t kStatusMessageChars = 256;

int asInt(long long v) { return static_cast<int>(v); }                 // its low 32 bits
// Only the low 32 bits are kept, and they are sign-extended. For example, -1 becomes the largest
// unsigned long.
unsigned long asTime(long long v) { return static_cast<unsigned long>(static_cast<long>(asInt(v))); }  // sign-extended
bool asFlag(long long v) { return v != 0; }

// The per-VM properties the report carries, each only when its field is set.
void fillProperties(JMVMProp& p, const WXMessageBase& vm)
{
    // Each setter below runs only when its member is set, so members the report leaves out keep
    // whatever JMVMProp already holds. The second number given to text is passed to getstring as
    // it stands.
    auto has = [&](int m) { return vm.isSet(m); };
    auto num = [&](int m) { return vm.getint64(m); };
    auto text = [&](int m, int i) { return vm.getstring(m, i); };
    if (has(3)) p.setVMStatus(asInt(num(3)));
    if (has(4)) p.setVMBackupType(asInt(num(4)));
    if (has(5)) p.setVMTransportMode(text(5, 8));
    if (has(6)) p.setVMCBTStatus(text(6, 12));
    if (has(7)) p.setVMSize(static_cast<unsigned long long>(num(7)));
    if (has(8)) p.setVMUsedSpace(static_cast<unsigned long long>(num(8)));
    if (has(11)) p.setVMBackStartTime(asTime(num(11)));
    if (has(12)) p.setVMBackEndTime(asTime(num(12)));
    if (has(13)) p.setVMFailureReason(text(13, 28));
    if (has(14)) p.setVMStubStatus(asInt(num(14)));
    if (has(15)) p.setVMGUID(text(15, 33));
    if (has(16)) p.setVMAgent(text(16, 37));
    if (has(17)) p.setVMPoweredOffSince(static_cast<unsigned long long>(num(17)));
    if (has(18)) p.setVMHost(text(18, 42));
    if (has(20)) p.setVMGuestSize(static_cast<unsigned long long>(num(20)));
    if (has(21)) p.setIsArchivedByCurrentJob(asFlag(num(21)));
    if (has(22)) p.setIsPoweredOffByCurrentJob(asFlag(num(22)));
    if (has(24)) p.setHostCPUSockets(asInt(num(24)));
    if (has(27)) p.setIsGuestSizeValid(asFlag(num(27)));
    if (has(28)) p.setDestinationVM(text(28, 64));
    if (has(29)) p.setRestoredSize(static_cast<unsigned long long>(num(29)));
    if (has(30)) p.setPowerStatus(asInt(num(30)));
    if (has(31)) p.setSyncStatus(static_cast<App::VSAReplicationStatus>(asInt(num(31))));
    if (has(32)) p.setLastSyncedBkpJob(static_cast<unsigned long>(num(32)));
    if (has(33)) p.setApplJobDetails(text(33, 72));
    if (has(36)) p.setPseudoVMJobId(asInt(num(36)));
    if (has(37)) p.setAppId(asInt(num(37)));
    if (has(38)) p.setPercentCompleted(asInt(num(38)));
    if (has(40)) p.setApplAwareWorkflowJobId(static_cast<unsigned long>(num(40)));
    if (has(42)) p.setBkpLevel(asInt(num(42)));
    if (has(43)) p.setESXProxy(text(43, 94));
    if (has(44)) p.setBackupSetGuid(text(44, 98));
    if (has(45)) p.setVmSourceBkpJobId(asInt(num(45)));
    if (has(46)) p.setTotalFiles(static_cast<unsigned long long>(num(46)));
    if (has(47)) p.setSuccessfulCIedFiles(static_cast<unsigned long long>(num(47)));
    if (has(48)) p.setFailedCIedFiles(static_cast<unsigned long long>(num(48)));
    if (has(49)) p.setDestinationVendor(asInt(num(49)));
    if (has(50)) p.setCreateSnapshotDuration(static_cast<unsigned int>(num(50)));
    if (has(51)) p.setDeleteSnapshotDuration(static_cast<unsigned int>(num(51)));
    if (has(52)) p.setSnapshotSize(static_cast<unsigned long long>(num(52)));
    if (has(53)) p.setArchFileId(asInt(num(53)));
    if (has(54)) p.setAppGuid(text(54, 111));
    if (has(57)) p.setLastSuccessfulBackupTime(asInt(num(57)));
    // Both throughputs are read as double and narrowed to float.
    if (has(59)) p.setCurrentThroughput(static_cast<float>(vm.getDouble(59)));
    if (has(60)) p.setAverageThroughput(static_cast<float>(vm.getDouble(60)));
    if (has(62)) p.setBackupErrorFlags(asInt(num(62)));
    // Unlike the setters above, this one is always called. It gets false when member 63 is absent
    // or zero, so a report without that member turns the setting off.
    p.enableUseLastBackupVmGuestSize(has(63) && num(63) != 0);
}

// Empties the row buffer the request's virtual machines share, so that a new
// row takes nothing of the one read or written before.
void clearRow(JMFerlinUpdateStatus_t& row)
{
    // The buffer belongs to the rows object that all virtual machines of the request share.
    // Destroying it and constructing it again in place resets every field to its default, so no
    // field of a client read or inserted earlier is carried into this one.
    row.~JMFerlinUpdateStatus_t();
    ::new (&row) JMFerlinUpdateStatus_t();
}

}  // namespace

// Updates the client's own properties from the report: its virtual-entity flags, the text
// properties listed below, its instance, its deletion time and its heartbeat. No transaction is
// passed to these calls. The method returns 0 or the first failing flag or text code; the
// instance, deletion-time and heartbeat steps never change the result.
int KMManageDBForJM::recordVMClientProperties(const WXMessageBase& vm, long long jobId, int clientId,
                                              unsigned long jobInstance)
{
    ClientProperties props(static_cast<unsigned long>(clientId));
    // Only whether the status is nonzero matters here.
    const long long status = vm.getint64(3);  // read whether set or not

    unsigned long flags = 0;
    const int read = props.getVMVirtualEntityFlags(flags);
    int rc = 0;
    // Flags never stored are created as just the status bit, or as 0. Example: status 2 with no
    // stored flags writes 0x200, while status 0 writes 0. Stored flags 0x1 with status 2 become
    // 0x201; with status 0 they are not rewritten. This method only ever adds the bit and never
    // clears it.
    if (read == KM_PROP_NOT_FOUND) {
        rc = props.setVMVirtualEntityFlags(status != 0 ? kReportedWithStatus : 0);
    } else if (read != 0) {
        // Flags that cannot be read are not rewritten from nothing.
        m_event.DebugJob(kDbTag, jobId, "get client prop Virtual Entity Flags failed with error [%s] for client id [%d]",
                         ClientProperties::getErrorString(read).c_str(), clientId);
        return read;
    } else if (status != 0) {
        rc = props.setVMVirtualEntityFlags(flags | kReportedWithStatus);
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "set client prop Virtual Entity Flags failed with error [%s] for client id [%d]",
                         ClientProperties::getErrorString(rc).c_str(), clientId);
        return rc;
    }

    // Each entry pairs a message member and the index passed to getstring with the client setter
    // and its failure log line. Set members are written in table order, and the first failure
    // returns before the later entries are written.
    struct TextProperty {
        int member, index;
        int (ClientProperties::*set)(const std::string&, void*);
        const char* line;
    };
    static const TextProperty kTexts[] = {
        {39, 87, &ClientProperties::setVMDatastore,
         "set client prop Virtual Machine Datastore failed with error [%s] for client id [%d]"},
        {9, 18, &ClientProperties::setVMHardwareVersion,
         "set client prop Virtual Machine Hardware Version failed with error [%s] for client id [%d]"},
        {35, 80, &ClientProperties::setVMHostVersion,
         "set client prop Virtual Machine Host Version failed with error [%s] for client id [%d]"},
        {34, 76, &ClientProperties::setVMInstanceSize,
         "set client prop Virtual Machine Instance Size failed with error [%s] for client id [%d]"},
        {10, 22, &ClientProperties::setVMOperatingSystem,
         "set client prop Virtual Machine Operating System Name failed with error [%s] for client id [%d]"},
        {19, 46, &ClientProperties::setVMToolsVersion,
         "set client prop Virtual Machine Tools Version failed with error [%s] for client id [%d]"},
        {61, 121, &ClientProperties::setVSAProjectId,
         "set client prop Virtual Machine Project Id failed with error [%s] for client id [%d]"},
    };
    for (const TextProperty& t : kTexts) {
        if (!vm.isSet(t.member))
            continue;
        rc = (props.*t.set)(vm.getstring(t.member, t.index), nullptr);
        if (rc != 0) {
            m_event.DebugJob(kDbTag, jobId, t.line, ClientProperties::getErrorString(rc).c_str(), clientId);
            return rc;
        }
    }

    // The virtual machine belongs to the job's instance, unless that one
    // stands for a virtual machine itself. Results not examined.
    unsigned long vmInstance = 0;
    // If this read fails, vmInstance stays 0, and any nonzero jobInstance then counts as
    // different.
    props.getVMInstanceID(vmInstance);
    if (jobInstance > 0 && jobInstance != vmInstance) {
        bool isVMInstance = false;
        Instance(jobInstance).isVMInstance(isVMInstance);
        if (!isVMInstance)
            props.setVMInstanceID(jobInstance);
    }
    // The deletion time is cleared for every reported virtual machine. The heartbeat takes the
    // backup end time (member 12) only when that time is nonzero.
    props.setVMDeletionTime(0);
    if (const long long endTime = vm.getint64(12))
        props.setVMHeartbeat(asInt(endTime));
    return 0;
}

// Records one virtual machine of an updateVMInfo request, in this order: client properties, client
// name, per-VM properties, an optional failure reason, then its JMFerlinUpdateStatus row, inserted
// or updated, with APP_VMProp written to match. It returns 0 or the first failing code, and
// updateVMInfo then stops without recording later virtual machines. The replaced list gathers the
// message lists this call overwrites; updateVMInfo deletes them only after every virtual machine
// has succeeded.
int KMManageDBForJM::recordVMStatus(const WXMessageBase& vm, long long jobId, int zorbitId,
                                    unsigned long jobInstance, DBtran* tran, JMFerlinUpdateStatus& rows,
                                    std::vector<std::string>& replaced)
{
    if (!vm.isSet(1)) {
        m_event.DebugJob(kTag, jobId, "Failing the operation as clientID is not set in the input request");
        return -1;
    }
    // The id is the low 32 bits of member 1. An id that is zero after narrowing is refused as
    // well.
    const int clientId = asInt(vm.getint64(1));
    if (clientId == 0) {
        m_event.DebugJob(kTag, jobId, "Client ID is invalid");
        return -1;
    }
    // The status is read even when member 3 is unset. It goes into the status row on both the
    // insert and the update path.
    const long status = static_cast<long>(vm.getint64(3));

    if (const int rc = recordVMClientProperties(vm, jobId, clientId, jobInstance))
        return rc;

    KMClient client(static_cast<unsigned long>(clientId));
    std::string clientName;
    int rc = client.getName(clientName, tran);
    if (rc != 0) {
        m_event.DebugJob(kTag, jobId, "Client lookup failed with Error code [%d]/string [%s] for client ID [%d]", rc,
                         KMClient::getErrorString(rc).c_str(), clientId);
        return rc;
    }

    // The per-VM properties are keyed by the per-VM job (member 36) when it is given, otherwise by
    // the job itself.
    const int clientJobId = vm.isSet(36) ? asInt(vm.getint64(36)) : asInt(jobId);
    JMVMProp props(asInt(jobId), zorbitId, clientId, clientJobId, tran);
    fillProperties(props, vm);
    // Member 24 reaches two places: JMVMProp through fillProperties, and the client's properties
    // here, this time on the transaction.
    if (vm.isSet(24)) {
        rc = ClientProperties(static_cast<unsigned long>(clientId)).setHostCPUSockets(asInt(vm.getint64(24)), tran);
        if (rc != 0) {
            m_event.DebugJob(kDbTag, jobId, "Failed to update Host CPU socket info with error [%s] : clientID [%d]",
                             DBtable::getErrorStr(rc).c_str(), clientId);
            return rc;
        }
    }

    // The event that explains the status becomes the row's status message.
    std::string statusList;
    // The status message list becomes the new failure-reason message id followed by a comma; for
    // example, id 812 gives "812,". If the event cannot be parsed or the insert returns -1, the
    // list stays empty, which only logs and does not fail the request.
    if (vm.isSet(25)) {
        Common::EventMessage event;
        if (const WXMessageBase* nested = vm.findMessage(25))
            static_cast<WXMessageBase&>(event) = *nested;
        EvMessageContainer container;
        if (!getEvMessageContainerFromXML(event, container)) {
            m_event.DebugJob(kDbTag, jobId, "Failed to get EvMessageContainer from XML Event Message.");
        } else {
            JMFailureReasonUtils::_tagFailureReasonKBHelper circumstances;
            std::string text;
            const int messageId = JMFailureReasonUtils::insertFailureReason(jobId, circumstances, &container, &text, tran);
            if (messageId != -1) {
                statusList = std::to_string(messageId) + ",";
                m_event.DebugJob(5, kDbTag, jobId, "updateVMInfo - Status message will be set as [%s] for client [%d].",
                                 text.c_str(), clientId);
            }
        }
    }

    // The row is looked up by job, client and zorbit. A successful read fills the shared buffer,
    // and the update branch takes the old statusMessage from it.
    rows.setWhere("jobId = %d AND clientId = %ld AND zorbitId = %ld", asInt(jobId), static_cast<long>(clientId),
                  static_cast<long>(zorbitId));
    rc = getOneRow(&rows, false, -1, 0);
    // When there is no row yet, a new one is built from a cleared buffer and inserted, then the
    // per-VM properties are stored with true. On this path nothing is added to replaced, and the
    // job's lastStateChangeTime is not touched.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(5, kTag, jobId, " Inserting VM's properties for client ID [%d]", clientId);
        JMFerlinUpdateStatus_t& row = *rows.getDataPtr();
        clearRow(row);
        row.jobId = asInt(jobId);
        row.zorbitId = zorbitId;
        row.clientId = clientId;
        kmstrcpy(row.clientName, clientName.c_str(), sizeof row.clientName);  // at most 510 characters
        row.status = asInt(status);
        row.category = kVMCategory;
        kmstrcpy(row.statusMessage, statusList.c_str(), kStatusMessageChars + 1);
        rc = rows.rowInsert(true);
        if (rc != 0) {
            m_event.DebugJob(kDbTag, jobId, "VM info insert in  JMFerlinUpdateStatus failed with Error [%s] status with clientID [%d]",
                             DBtable::getErrorStr(rc).c_str(), clientId);
            return rc;
        }
        rc = static_cast<int>(props.SetVMPropertiesInDB(true));
        if (rc != 0) {
            m_event.DebugJob(kDbTag, jobId, "VM info insert in App_VMProp failed with Error code [%d] status for clientID [%d]",
                             rc, clientId);
            return rc;
        }
        return 0;
    }
    if (rc != 0) {
        m_event.DebugJob(kTag, jobId, "Failed with DB error code [%d]/string [%s] for client ID [%d]", rc,
                         DBtable::getErrorStr(rc).c_str(), clientId);
        return rc;
    }

    m_event.DebugJob(5, kTag, jobId, " Updating VM's properties for client ID [%d]", clientId);
    // Without a new message only status and category change, and the stored message list stays as
    // it was.
    if (statusList.empty()) {
        rc = rows.rowUpdate(vmstatus::kSetStatus, status, static_cast<long>(kVMCategory));
    } else {
        // The old list is saved before the update overwrites it.
        replaced.emplace_back(rows.getDataPtr()->statusMessage);
        // The list is escaped because it is placed inside quoted SQL text.
        rc = rows.rowUpdate(vmstatus::kSetStatusAndMessage, status, static_cast<long>(kVMCategory),
                            kmdb::escapeSqlText(statusList).c_str());
        const long long perVMJob = vm.isSet(36) ? vm.getint64(36) : 0;
        // The per-VM job's running info gets the same list only when the row update worked and
        // member 36 is nonzero. Its result is not examined.
        if (rc == 0 && perVMJob != 0)
            updateRunningJobInfoInDB(perVMJob, JobUpdateFields(statusList, false), true,
                                     static_cast<int>(getDefaultZorbitID()));
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "VM update in JMFerlinUpdateStatus table failed with Error [%s] status with clientID [%d]",
                         DBtable::getErrorStr(rc).c_str(), clientId);
        return rc;
    }
    // On this path the properties are stored with false, while the insert path above stores them
    // with true.
    rc = static_cast<int>(props.SetVMPropertiesInDB(false));
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "VM info update in App_VMProp failed with Error code [%d] status for clientID [%d]",
                         rc, clientId);
        return rc;
    }
    // Only on the update path is the job's lastStateChangeTime set to the current time in
    // milliseconds. A failure here fails the whole virtual machine, even though its rows were
    // already written in the transaction.
    rc = updateJobInfoTable(jobId, "lastStateChangeTime", "lastStateChangeTime = %lld", MDTime::getCurrentTimeInMSecs(),
                            static_cast<unsigned long>(zorbitId));
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "JobInfo  table update failed with Error [%d]", rc);
        return rc;
    }
    return 0;
}
