// A virtual machine's properties by bit, their text forms, and the load of
// every APP_VMProp row of the virtual machine.
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_VMProp.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/virtualization/jmvmprop/JMVMPropNames.h"
#include "jobmanager/virtualization/jmvmprop/Overloaded.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/DBtable.h"
#include "platform/strings/BasicConversion.h"

#include <cstring>

// Only stores its arguments; nothing is read until a fetch is called.
JMVMProp::JMVMProp(int jobId, int zorbitId, int vmClientId, int clientJobId, DBtran* tran)
    : m_jobId(jobId), m_zorbitId(zorbitId), m_vmClientId(vmClientId), m_clientJobId(clientJobId), m_tran(tran)
{
}

// Maps a property bit to the member it names, using the same numbers the setters pass to mark. Bit
// 51, and every bit outside 0 to 50, yields vmBackupErrorFlags.
JMVMProp::Value JMVMProp::property(int bit)
{
    switch (bit) {
    case 0: return &vmHardwareVersion;
    case 1: return &vmTransportMode;
    case 2: return &vmCBTStatus;
    case 3: return &vmBackupType;
    case 4: return &vmSize;
    case 5: return &vmBackupStartTime;
    case 6: return &vmBackupEndTime;
    case 7: return &vmFailureReason;
    case 8: return &vmStatus;
    case 9: return &vmUsedSpace;
    case 10: return &vmOperatingSystem;
    case 11: return &vmStubStatus;
    case 12: return &vmGUID;
    case 13: return &vmAgent;
    case 14: return &vmPowerState;
    case 15: return &vmHost;
    case 16: return &vmToolsVersion;
    case 17: return &vmGuestSize;
    case 18: return &vmIsArchivedByCurrJob;
    case 19: return &vmIsPoweredOffByCurrJob;
    case 20: return &vmIsGuestSizeValid;
    case 21: return &vmDestinationVM;
    case 22: return &vmRestoredSize;
    case 23: return &vmPowerStatus;
    case 24: return &vmSyncStatus;
    case 25: return &vmLastSyncedBkpJob;
    case 26: return &vmApplJobDetails;
    case 27: return &vmInstanceSize;
    case 28: return &vmHostVersion;
    case 29: return &vmPseudoJobID;
    case 30: return &vmDatastore;
    case 31: return &vmApplAwareWorkFlowJobId;
    case 32: return &vmESXProxy;
    case 33: return &vmNumHostCPUSockets;
    case 34: return &vmTotalFiles;
    case 35: return &vmSuccessfulCIedFiles;
    case 36: return &vmFailedCIedFiles;
    case 37: return &vmDestinationVendor;
    case 38: return &vmPercentComplete;
    case 39: return &vmVmSourceBkpJobId;
    case 40: return &vmArchFileId;
    case 41: return &vmAppId;
    case 42: return &vmAppGuid;
    case 43: return &vmBackupSetGuid;
    case 44: return &vmCreateSnapshotDuration;
    case 45: return &vmDeleteSnapshotDuration;
    case 46: return &vmSnapshotSize;
    case 47: return &vmBkpLevel;
    case 48: return &vmLastSuccessfulBackupTime;
    case 49: return &vmCurrentThroughput;
    case 50: return &vmAverageThroughput;
    default: return &vmBackupErrorFlags;
    }
}

// Formats the member for bit by its type through BasicConversion; the replication status is
// written as its int value.
std::string JMVMProp::textOf(int bit)
{
    std::string text;
    std::visit(Overloaded{
                   [&](std::string* v) { text = *v; },
                   [&](int* v) { BasicConversion::toString(*v, text); },
                   // The int form: 4294967295 is stored as "-1".
                   [&](unsigned int* v) { BasicConversion::toString(static_cast<int>(*v), text); },
                   [&](unsigned long* v) { BasicConversion::toString(*v, text); },
                   [&](unsigned long long* v) { BasicConversion::toString(*v, text); },
                   [&](bool* v) { BasicConversion::toString(*v, text); },
                   [&](float* v) { BasicConversion::toString(*v, text); },
                   [&](App::VSAReplicationStatus* v) { BasicConversion::toString(static_cast<int>(*v), text); },
               },
               property(bit));
    return text;
}

bool JMVMProp::takeValue(const std::string& name, const std::string& value)
{
    int bit = 0;
    // The index found in jmvm::kPropertyNames is then passed to property as the bit, so that array
    // must list the names in bit order. The last index is never compared, so its name also falls
    // through to false.
    while (bit < jmvm::kPropertyCount - 1 && name != jmvm::kPropertyNames[bit])
        ++bit;
    if (bit == jmvm::kPropertyCount - 1)
        return false;  // vmBackupErrorFlags and names of no property
    // A text that does not parse leaves the property as it was.
    std::visit(Overloaded{
                   [&](std::string* v) { *v = value; },
                   [&](int* v) { BasicConversion::fromString(*v, value); },
                   [&](unsigned int* v) {
                       // Parsed as int so that the text textOf writes round-trips: "-1" gives
                       // 4294967295.
                       int i = 0;
                       if (BasicConversion::fromString(i, value))
                           *v = static_cast<unsigned int>(i);
                   },
                   [&](unsigned long* v) { BasicConversion::fromString(*v, value); },
                   [&](unsigned long long* v) { BasicConversion::fromString(*v, value); },
                   [&](bool* v) { BasicConversion::fromString(*v, value); },
                   [&](float* v) { BasicConversion::fromString(*v, value); },
                   [&](App::VSAReplicationStatus* v) {
                       // Read as unsigned long; its low 32 bits are the status.
                       unsigned long u = 0;
                       if (BasicConversion::fromString(u, value))
                           *v = static_cast<App::VSAReplicationStatus>(static_cast<int>(static_cast<unsigned int>(u)));
                   },
               },
               property(bit));
    // True once the name is known, even when the value did not parse.
    return true;
}

bool JMVMProp::FetchAllVMProperties()
{
    // Built with a null transaction rather than m_tran.
    APP_VMProp t(nullptr);
    // The where clause is formatted from the three int ids given to the constructor.
    t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d ", m_jobId, m_zorbitId, m_vmClientId);
    bool any = false;
    const int rc = kmdb::forEachRow(t, [&](const APP_VMProp_t& row) {
        // Set for every row, so the result is true even when no row names a known property.
        any = true;
        // An unknown name is skipped, and its false is not used.
        takeValue(row.attrName, row.attrVal);
    });
    // DB_NO_DATA marks the normal end of the rows. Any other code fails the call, yet properties
    // taken before it keep their new values.
    if (rc != DB_NO_DATA) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "JMVMProp::FetchVMProperties(), Failed to fetch properties for ZorbitID [%d] VM client "
                              "ID [%d]. Error [%s]",
                              m_zorbitId, m_vmClientId, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // False when the virtual machine has no rows in the job.
    return any;
}
