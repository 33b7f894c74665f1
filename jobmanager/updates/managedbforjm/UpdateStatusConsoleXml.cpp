// The console document of a software-update job: a record per client, a
// record per client that is a virtual machine with properties in the job,
// and the clients counted by outcome (virtual machines by their status,
// the others by the category of their status).
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetFerlinUpdateClients.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/DBtable.h"
#include "platform/msg/Messages.h"

#include <vector>

namespace {

// Log tag of getFerlinUpdateClients and its per-row steps.
constexpr const char* kConsoleXmlTag = "getFerlinUpdateClients";
constexpr size_t kMessageChars = 1024;  // of a rendered status message

// Clients per outcome; each client adds to at most one.
struct Counters {
    // Each field is written to the status-document field of the same number at the end of
    // getFerlinUpdateClients.
    long long field4 = 0, field5 = 0, field6 = 0, field7 = 0, field8 = 0, field9 = 0, field10 = 0;

    // Counter for a client without VM properties, by its row category; categories 3 and 6 share a
    // counter, as do 5 and 7, and an unknown category gives null so the client is not counted.
    long long* byCategory(int category)
    {
        switch (category) {
        case 1: return &field5;
        case 2: return &field7;
        case 3: case 6: return &field8;
        case 4: return &field4;
        case 5: case 7: return &field10;
        case 8: return &field9;
        case 9: return &field6;
        default: return nullptr;
        }
    }
    // Counter for a virtual-machine client, by VM status; for example statuses 4, 5, 7 and 8 all
    // add to field7, and an unknown status gives null.
    long long* byVMStatus(int status)
    {
        switch (status) {
        case 0: return &field5;
        case 4: case 5: case 7: case 8: return &field7;
        case 1: return &field8;
        case 2: return &field10;
        case 3: return &field9;
        case 6: case 9: case 10: return &field6;
        default: return nullptr;
        }
    }
};

// The messages of the id list in the locale, joined by newlines, cut to 1024
// characters; what could be rendered when a message fails.
std::string renderedMessage(long long jobId, int localeId, const char* idList, DBtran* tran)
{
    std::string text, errorCodes;
    // The error codes that come back are not used; only the rendered text is returned.
    JMFailureReasonUtils::GetFormattedMessageString(jobId, localeId, idList, text, errorCodes, tran);
    // For example, a 1500-character text keeps its first 1024 characters.
    if (text.size() > kMessageChars)
        text.resize(kMessageChars);
    return text;
}

// Builds the console record of one client row; the status message and its rendered text go in only
// when the row names a message.
JobManager::InstallUpdateClientStatus clientRecord(const JMGetFerlinUpdateClients_t& row, const std::string& rendered)
{
    JobManager::InstallUpdateClientStatus r;
    r.setint64(1, 1, row.o_clientId);
    // The remote cache client id is written only when it is above 0.
    if (row.o_remotecacheClientId > 0)
        r.setint64(8, 20, row.o_remotecacheClientId);
    r.setstring(2, 2, row.o_clientName);
    r.setint64(3, 6, row.o_category);
    if (row.o_statusMessage[0] != '\0') {
        r.setstring(7, 16, row.o_statusMessage);
        r.setstring(6, 12, rendered);
    }
    // Installed updates are reported for category-1 clients only.
    r.setstring(5, 8, row.o_category == 1 && row.o_installedUpdates ? row.o_installedUpdates : "");
    return r;
}

// Sets a number field when the value is not 0.
template <class T> void setIfNotZero(WXMessageBase& m, int id, int index, T value)
{
    if (value != 0)
        m.setint64(id, index, static_cast<long long>(value));
}

// Unlike setIfNotZero, negative values are also left out.
template <class T> void setIfPositive(WXMessageBase& m, int id, int index, T value)
{
    if (value > 0)
        m.setint64(id, index, static_cast<long long>(value));
}

// Builds the record of one virtual-machine client from its job VM properties and its client
// properties; the name falls back to the row's client name when the client properties give none.
JobManager::VMUpdateInfo vmRecord(const JMGetFerlinUpdateClients_t& row, const JMVMProp& vm, ClientProperties& props,
                                  const std::string& rendered)
{
    JobManager::VMUpdateInfo r;
    r.setint64(1, 1, row.o_clientId);
    r.setint64(4, 7, vm.getVMBackupType());
    r.setstring(5, 8, vm.getVMTransportMode());
    r.setstring(6, 12, vm.getVMCBTStatus());
    std::string vmName;
    props.getVMName(vmName);
    r.setstring(2, 2, vmName.empty() ? std::string(row.o_clientName) : vmName);
    r.setstring(13, 28, vm.getVMFailureReason());
    r.setint64(3, 6, vm.getVMStatus());
    if (row.o_statusMessage[0] != '\0') {
        r.setstring(26, 59, row.o_statusMessage);
        r.setstring(23, 53, rendered);
    }
    setIfNotZero(r, 7, 16, vm.getVMSize());
    setIfNotZero(r, 11, 26, vm.getVMBackStartTime());
    setIfNotZero(r, 12, 27, vm.getVMBackEndTime());
    // Start and end are cast to int; the duration is set only when both are non-zero and end is
    // not before start, e.g. start 1000 and end 1600 give 600.
    const int start = static_cast<int>(vm.getVMBackStartTime());
    const int end = static_cast<int>(vm.getVMBackEndTime());
    if (start != 0 && end != 0 && end >= start)
        r.setint64(58, 118, static_cast<long long>(end) - start);
    setIfNotZero(r, 8, 17, vm.getVMUsedSpace());
    setIfNotZero(r, 14, 32, vm.getVMStubStatus());
    r.setstring(15, 33, vm.getVMGUID());
    r.setstring(16, 37, vm.getVMAgent());
    setIfNotZero(r, 17, 41, vm.getVMPoweredOffSince());
    r.setint64(21, 51, vm.getIsArchivedByCurrentJob() ? 1 : 0);
    r.setint64(22, 52, vm.getIsPoweredOffByCurrentJob() ? 1 : 0);
    r.setstring(18, 42, vm.getVMHost());
    setIfNotZero(r, 20, 50, vm.getVMGuestSize());
    r.setstring(28, 64, vm.getDestinationVM());
    setIfNotZero(r, 29, 68, vm.getRestoredSize());
    setIfNotZero(r, 30, 69, vm.getPowerStatus());
    setIfNotZero(r, 31, 70, static_cast<int>(vm.getSyncStatus()));
    setIfNotZero(r, 32, 71, vm.getLastSyncedBkpJob());
    // A non-zero pseudo VM job id takes the place of the row's job id.
    r.setint64(36, 84, vm.getPseudoVMJobId() != 0 ? vm.getPseudoVMJobId() : row.o_jobId);
    setIfNotZero(r, 45, 102, vm.getVmSourceBkpJobId());
    r.setstring(33, 72, vm.getApplJobDetails());
    r.setstring(43, 94, vm.getESXProxy());
    setIfNotZero(r, 40, 91, vm.getApplAwareWorkFlowJobId());
    setIfNotZero(r, 24, 57, vm.getHostCPUSockets());
    r.setint64(49, 106, vm.getDestinationVendor());
    setIfPositive(r, 38, 86, vm.getPercentCompleted());
    setIfNotZero(r, 46, 103, vm.getTotalFiles());
    setIfNotZero(r, 47, 104, vm.getSuccessfulCIedFiles());
    setIfNotZero(r, 48, 105, vm.getFailedCIedFiles());
    setIfPositive(r, 50, 107, vm.getCreateSnapshotDuration());
    setIfPositive(r, 51, 108, vm.getDeleteSnapshotDuration());
    setIfNotZero(r, 52, 109, vm.getSnapshotSize());
    setIfPositive(r, 42, 93, vm.getBkpLevel());
    setIfPositive(r, 57, 117, vm.getLastSuccessfulBackupTime());
    // Both throughput values are written only when above 0.
    if (vm.getCurrentThroughput() > 0)
        r.setDouble(59, vm.getCurrentThroughput());
    if (vm.getAverageThroughput() > 0)
        r.setDouble(60, vm.getAverageThroughput());
    // One string is reused for the six client-property reads and is cleared before each, so no
    // value carries over into the next field.
    std::string text;
    props.getVMDatastore(text);
    r.setstring(39, 87, text);
    text.clear();
    props.getVMToolsVersion(text);
    r.setstring(19, 46, text);
    text.clear();
    props.getVMInstanceSize(text);
    r.setstring(34, 76, text);
    text.clear();
    props.getVMOperatingSystem(text);
    r.setstring(10, 22, text);
    text.clear();
    props.getVMHardwareVersion(text);
    r.setstring(9, 18, text);
    text.clear();
    props.getVMHostVersion(text);
    r.setstring(35, 80, text);
    return r;
}

}  // namespace

// Builds the job's console XML: one client record per procedure row, a VM record too when the
// client has VM properties, counters by outcome, and the serialized document in xml; false only
// when the procedure read fails, and xml is not touched then.
bool KMManageDBForJM::getFerlinUpdateClients(long long jobId, std::string& xml, DBtran* tran, unsigned long number1,
                                             unsigned long zorbitId, bool flag1, int localeId, int number2,
                                             bool flag2)
{
    // A zorbit id of 0 means the default zorbit id from JMAppMgr.
    const int zorbit = zorbitId != 0 ? static_cast<int>(zorbitId) : JMAppMgr::getDefaultZorbitID();
    m_event.DebugJob(5, kConsoleXmlTag, jobId, "Processing Start");

    // The whole result is in memory, and closed, before any per-client read.
    std::vector<JMGetFerlinUpdateClients_t> rows;
    {
        JMGetFerlinUpdateClients proc(tran);
        // flag2 and flag1 go to the procedure as 1 or 0, in that order, between number1 and
        // number2.
        proc.setValues(jobId, zorbit, static_cast<int>(number1), flag2 ? 1 : 0, flag1 ? 1 : 0, number2);
        const int rc = kmdb::forEachRow(proc, [&](const JMGetFerlinUpdateClients_t& row) { rows.emplace_back(row); });
        // DB_NO_DATA marks the end of the rows; any other code returns before any record is built.
        if (rc != DB_NO_DATA) {
            m_event.DebugJob(kConsoleXmlTag, jobId,
                             "Database error encountered when opening cursor [JMGetFerlinUpdateClients], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }

    std::vector<WXMessageBase> clients, vms;
    clients.reserve(rows.size());
    Counters counters;
    long long usedSpace = 0;
    for (const JMGetFerlinUpdateClients_t& row : rows) {
        // The message is rendered only for rows that name one, and the same text goes into both
        // the client and the VM record.
        const std::string rendered =
            row.o_statusMessage[0] != '\0' ? renderedMessage(row.o_jobId, localeId, row.o_statusMessage, tran) : "";
        JMVMProp vm(row.o_jobId, zorbit, row.o_clientId, 0, tran);
        long long* counter = nullptr;
        // A client with VM properties is counted by its VM status and adds its used space; any
        // other client is counted by its row category; either way it gets a client record.
        if (vm.FetchAllVMProperties()) {
            ClientProperties props(static_cast<unsigned long>(static_cast<long>(row.o_clientId)));
            vms.push_back(vmRecord(row, vm, props, rendered));
            usedSpace += static_cast<long long>(vm.getVMUsedSpace());
            counter = counters.byVMStatus(vm.getVMStatus());
        } else {
            counter = counters.byCategory(row.o_category);
        }
        clients.push_back(clientRecord(row, rendered));
        if (counter != nullptr)
            ++*counter;
    }

    JobManager::JMFerlinUpdateStatus status;
    // The total is the row count, so it can be larger than the sum of the counters when a status
    // or category has no counter.
    status.setint64(3, 3, static_cast<long long>(rows.size()));
    status.setlistobject(1, 1, clients);
    // Used space is reported only when flag2 is set and number2 is 0.
    if (flag2 && number2 == 0)
        status.setint64(14, 17, usedSpace);
    // When any VM record exists, field 4 is left out of the document; only clients without VM
    // properties in category 4 add to it.
    if (!vms.empty())
        status.setlistobject(2, 2, vms);
    else
        status.setint64(4, 4, static_cast<int>(counters.field4));
    // Each counter is cast to int as it is written.
    status.setint64(9, 9, static_cast<int>(counters.field9));
    status.setint64(10, 10, static_cast<int>(counters.field10));
    status.setint64(5, 5, static_cast<int>(counters.field5));
    status.setint64(8, 8, static_cast<int>(counters.field8));
    status.setint64(7, 7, static_cast<int>(counters.field7));
    status.setint64(6, 6, static_cast<int>(counters.field6));

    JobManager::AdminJobDetailsXml document;
    document.setint64(1, 1, 15);
    // The status object goes into field 5 of the admin-job document, whose field 1 is set to 15.
    document.setObjectAccessor(5, 5, status);
    document.serialize(xml, false);

    m_event.DebugJob(5, kConsoleXmlTag, jobId, "Processing end.");
    // The whole document goes to the log at level 10.
    m_event.DebugLvl(10, kConsoleXmlTag, "XML response [%s].", xml.c_str());
    return true;
}
