// Loading the properties of one virtual machine of a job from its APP_VMProp
// rows.
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"

#include "Db/Tbl/APP_VMProp.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/DBtable.h"
#include "platform/strings/BasicConversion.h"

#include <cstring>

namespace {

constexpr const char* kTag = "Database  ";

}  // namespace

JMVMProp::JMVMProp(int jobId, int zorbitId, int vmClientId, int clientJobId, DBtran* tran)
    : m_jobId(jobId), m_zorbitId(zorbitId), m_vmClientId(vmClientId), m_clientJobId(clientJobId), m_tran(tran)
{
}

bool JMVMProp::takeValue(const std::string& name, const std::string& value)
{
    // A text that does not parse leaves the property as it was.
    auto asInt = [&](int& v) { return BasicConversion::fromString(v, value), true; };
    auto asUInt = [&](unsigned int& v) {
        int i = static_cast<int>(v);
        if (BasicConversion::fromString(i, value))
            v = static_cast<unsigned int>(i);
        return true;
    };
    auto asULong = [&](unsigned long& v) { return BasicConversion::fromString(v, value), true; };
    auto asU64 = [&](unsigned long long& v) { return BasicConversion::fromString(v, value), true; };
    auto asBool = [&](bool& v) { return BasicConversion::fromString(v, value), true; };
    auto asFloat = [&](float& v) { return BasicConversion::fromString(v, value), true; };
    auto asText = [&](std::string& v) { return v = value, true; };

    if (name == "vmHardwareVersion") return asText(vmHardwareVersion);
    if (name == "vmTransportMode") return asText(vmTransportMode);
    if (name == "vmCBTStatus") return asText(vmCBTStatus);
    if (name == "vmBackupType") return asInt(vmBackupType);
    if (name == "vmSize") return asU64(vmSize);
    if (name == "vmBackupStartTime") return asULong(vmBackupStartTime);
    if (name == "vmBackupEndTime") return asULong(vmBackupEndTime);
    if (name == "vmFailureReason") return asText(vmFailureReason);
    if (name == "vmStatus") return asInt(vmStatus);
    if (name == "vmUsedSpace") return asU64(vmUsedSpace);
    if (name == "vmOperatingSystem") return asText(vmOperatingSystem);
    if (name == "vmStubStatus") return asInt(vmStubStatus);
    if (name == "vmGUID") return asText(vmGUID);
    if (name == "vmAgent") return asText(vmAgent);
    if (name == "vmPowerState") return asU64(vmPowerState);
    if (name == "vmHost") return asText(vmHost);
    if (name == "vmToolsVersion") return asText(vmToolsVersion);
    if (name == "vmGuestSize") return asU64(vmGuestSize);
    if (name == "vmIsArchivedByCurrJob") return asBool(vmIsArchivedByCurrJob);
    if (name == "vmIsPoweredOffByCurrJob") return asBool(vmIsPoweredOffByCurrJob);
    if (name == "vmIsGuestSizeValid") return asBool(vmIsGuestSizeValid);
    if (name == "vmDestinationVM") return asText(vmDestinationVM);
    if (name == "vmRestoredSize") return asU64(vmRestoredSize);
    if (name == "vmPowerStatus") return asInt(vmPowerStatus);
    if (name == "vmSyncStatus") {
        // Read as unsigned long; its low 32 bits are the status.
        unsigned long v = 0;
        if (BasicConversion::fromString(v, value))
            vmSyncStatus = static_cast<App::VSAReplicationStatus>(static_cast<int>(static_cast<unsigned int>(v)));
        return true;
    }
    if (name == "vmLastSyncedBkpJob") return asULong(vmLastSyncedBkpJob);
    if (name == "vmApplJobDetails") return asText(vmApplJobDetails);
    if (name == "vmInstanceSize") return asText(vmInstanceSize);
    if (name == "vmHostVersion") return asText(vmHostVersion);
    if (name == "vmPseudoJobID") return asInt(vmPseudoJobID);
    if (name == "vmDatastore") return asText(vmDatastore);
    if (name == "vmApplAwareWorkFlowJobId") return asULong(vmApplAwareWorkFlowJobId);
    if (name == "vmESXProxy") return asText(vmESXProxy);
    if (name == "vmNumHostCPUSockets") return asInt(vmNumHostCPUSockets);
    if (name == "vmTotalFiles") return asU64(vmTotalFiles);
    if (name == "vmSuccessfulCIedFiles") return asU64(vmSuccessfulCIedFiles);
    if (name == "vmFailedCIedFiles") return asU64(vmFailedCIedFiles);
    if (name == "vmDestinationVendor") return asInt(vmDestinationVendor);
    if (name == "vmPercentComplete") return asInt(vmPercentComplete);
    if (name == "vmVmSourceBkpJobId") return asInt(vmVmSourceBkpJobId);
    if (name == "vmArchFileId") return asInt(vmArchFileId);
    if (name == "vmAppId") return asInt(vmAppId);
    if (name == "vmAppGuid") return asText(vmAppGuid);
    if (name == "vmBackupSetGuid") return asText(vmBackupSetGuid);
    if (name == "vmCreateSnapshotDuration") return asUInt(vmCreateSnapshotDuration);
    if (name == "vmDeleteSnapshotDuration") return asUInt(vmDeleteSnapshotDuration);
    if (name == "vmSnapshotSize") return asU64(vmSnapshotSize);
    if (name == "vmBkpLevel") return asInt(vmBkpLevel);
    if (name == "vmLastSuccessfulBackupTime") return asInt(vmLastSuccessfulBackupTime);
    if (name == "vmCurrentThroughput") return asFloat(vmCurrentThroughput);
    if (name == "vmAverageThroughput") return asFloat(vmAverageThroughput);
    return false;  // vmBackupErrorFlags and names of no property
}

bool JMVMProp::FetchAllVMProperties()
{
    APP_VMProp t(nullptr);
    t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d ", m_jobId, m_zorbitId, m_vmClientId);
    int state = 0;
    int rc;
    bool any = false;
    while ((rc = getNextRow(&t, &state, -1, 0)) == 0) {
        any = true;
        takeValue(t.getDataPtr()->attrName, t.getDataPtr()->attrVal);
    }
    t.closeCursor();
    if (rc != DB_NO_DATA) {
        eventHandler.DebugJob(kTag, m_jobId,
                              "JMVMProp::FetchVMProperties(), Failed to fetch properties for ZorbitID [%d] VM client "
                              "ID [%d]. Error [%s]",
                              m_zorbitId, m_vmClientId, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return any;
}
