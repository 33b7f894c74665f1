#pragma once
// The properties of one virtual machine in one job of a virtual-server backup,
// kept as APP_VMProp rows (one per property name, the value as text). An
// object is built for one virtual machine, loaded, read, and dropped.
//
// So far the properties are loaded whole (FetchAllVMProperties) and read;
// the setters, the store and the single reads come with the status update.
#include "platform/msg/AppEnums.h"

#include <string>

class DBtran;

class JMVMProp {
public:
    JMVMProp(int jobId, int zorbitId, int vmClientId, int clientJobId, DBtran* tran);

    // Reads every row of the virtual machine in the job (never in a
    // transaction) into the properties it names; a name read twice keeps the
    // later value. True when at least one row was read and no error occurred.
    bool FetchAllVMProperties();

    // ---- getters ----
    int getVMStatus() const { return vmStatus; }
    int getVMBackupType() const { return vmBackupType; }
    std::string getVMTransportMode() const { return vmTransportMode; }
    std::string getVMCBTStatus() const { return vmCBTStatus; }
    std::string getVMFailureReason() const { return vmFailureReason; }
    unsigned long getVMBackStartTime() const { return vmBackupStartTime; }
    unsigned long getVMBackEndTime() const { return vmBackupEndTime; }
    unsigned long long getVMSize() const { return vmSize; }
    unsigned long long getVMUsedSpace() const { return vmUsedSpace; }
    int getVMStubStatus() const { return vmStubStatus; }
    std::string getVMGUID() const { return vmGUID; }
    std::string getVMAgent() const { return vmAgent; }
    unsigned long long getVMPoweredOffSince() const { return vmPowerState; }
    bool getIsArchivedByCurrentJob() const { return vmIsArchivedByCurrJob; }
    bool getIsPoweredOffByCurrentJob() const { return vmIsPoweredOffByCurrJob; }
    std::string getVMHost() const { return vmHost; }
    unsigned long long getVMGuestSize() const { return vmGuestSize; }
    std::string getDestinationVM() const { return vmDestinationVM; }
    unsigned long long getRestoredSize() const { return vmRestoredSize; }
    int getPowerStatus() const { return vmPowerStatus; }
    App::VSAReplicationStatus getSyncStatus() const { return vmSyncStatus; }
    unsigned long getLastSyncedBkpJob() const { return vmLastSyncedBkpJob; }
    std::string getApplJobDetails() const { return vmApplJobDetails; }
    int getPseudoVMJobId() const { return vmPseudoJobID; }
    unsigned long getApplAwareWorkFlowJobId() const { return vmApplAwareWorkFlowJobId; }
    std::string getESXProxy() const { return vmESXProxy; }
    int getHostCPUSockets() const { return vmNumHostCPUSockets; }
    std::string getBackupSetGuid() const { return vmBackupSetGuid; }
    std::string getBackupsetGuid() const { return vmBackupSetGuid; }
    unsigned long long getTotalFiles() const { return vmTotalFiles; }
    unsigned long long getSuccessfulCIedFiles() const { return vmSuccessfulCIedFiles; }
    unsigned long long getFailedCIedFiles() const { return vmFailedCIedFiles; }
    int getDestinationVendor() const { return vmDestinationVendor; }
    int getPercentCompleted() const { return vmPercentComplete; }
    int getVmSourceBkpJobId() const { return vmVmSourceBkpJobId; }
    int getArchFileId() const { return vmArchFileId; }
    std::string getAppGuid() const { return vmAppGuid; }
    int getAppId() const { return vmAppId; }
    unsigned int getCreateSnapshotDuration() const { return vmCreateSnapshotDuration; }
    unsigned int getDeleteSnapshotDuration() const { return vmDeleteSnapshotDuration; }
    unsigned long long getSnapshotSize() const { return vmSnapshotSize; }
    int getBkpLevel() const { return vmBkpLevel; }
    int getLastSuccessfulBackupTime() const { return vmLastSuccessfulBackupTime; }
    float getCurrentThroughput() const { return vmCurrentThroughput; }
    float getAverageThroughput() const { return vmAverageThroughput; }

private:
    // Copies or parses one row's value into the property it names; false
    // for a name that is none of them (and for vmBackupErrorFlags).
    bool takeValue(const std::string& name, const std::string& value);

    int m_jobId;
    int m_zorbitId;
    int m_vmClientId;
    int m_clientJobId;
    DBtran* m_tran;  // not owned

    int vmStatus = 0;
    int vmBackupType = 0;
    std::string vmHardwareVersion;
    std::string vmTransportMode;
    std::string vmCBTStatus;
    std::string vmFailureReason;
    std::string vmOperatingSystem;
    unsigned long vmBackupStartTime = 0;
    unsigned long vmBackupEndTime = 0;
    unsigned long long vmSize = 0;
    unsigned long long vmUsedSpace = 0;
    int vmStubStatus = 0;
    std::string vmGUID;
    std::string vmAgent;
    unsigned long long vmPowerState = 0;
    bool vmIsArchivedByCurrJob = false;
    bool vmIsPoweredOffByCurrJob = false;
    std::string vmHost;
    std::string vmToolsVersion;
    unsigned long long vmGuestSize = 0;
    bool vmIsGuestSizeValid = false;
    std::string vmDestinationVM;
    unsigned long long vmRestoredSize = 0;
    int vmPowerStatus = 0;
    unsigned long long m_dirtyMask = 0;  // bit n: property n set since construction
    App::VSAReplicationStatus vmSyncStatus = App::VSAReplicationStatus(0);
    unsigned long vmLastSyncedBkpJob = 0;
    std::string vmApplJobDetails;
    std::string vmInstanceSize;
    std::string vmHostVersion;
    int vmPseudoJobID = 0;
    std::string vmDatastore;
    unsigned long vmApplAwareWorkFlowJobId = 0;
    std::string vmESXProxy;
    int vmNumHostCPUSockets = 0;
    std::string vmBackupSetGuid;
    unsigned long long vmTotalFiles = 0;
    unsigned long long vmSuccessfulCIedFiles = 0;
    unsigned long long vmFailedCIedFiles = 0;
    int vmDestinationVendor = 0;
    int vmPercentComplete = 0;
    int vmVmSourceBkpJobId = 0;
    int vmArchFileId = 0;
    std::string vmAppGuid;
    int vmAppId = 0;
    unsigned int vmCreateSnapshotDuration = 0;
    unsigned int vmDeleteSnapshotDuration = 0;
    unsigned long long vmSnapshotSize = 0;
    int vmBkpLevel = 0;
    int vmLastSuccessfulBackupTime = 0;
    float vmCurrentThroughput = 0;
    float vmAverageThroughput = 0;
    int vmBackupErrorFlags = 0;
    bool m_useLastBackupVmGuestSize = false;
};
