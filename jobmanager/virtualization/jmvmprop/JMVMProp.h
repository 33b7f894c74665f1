#pragma once
// The properties of one virtual machine in one job of a virtual-server backup,
// kept as APP_VMProp rows (one per property name, the value as text). An
// object is built for one virtual machine, filled and stored once, or loaded
// and read, and then dropped; one thread uses it at a time.
//
// Each property has a bit (JMVMPropNames.h): a setter marks it in the dirty
// mask, and a store writes the marked properties. Nothing clears the mask,
// so storing twice writes every marked property twice.
#include "platform/msg/AppEnums.h"

#include <string>
#include <variant>

class APP_VMProp;
class DBtran;
class JMAddVmProp;

class JMVMProp {
public:
    // tran (may be null, not owned): joined by every read and write but the
    // read of all rows.
    JMVMProp(int jobId, int zorbitId, int vmClientId, int clientJobId, DBtran* tran);

    // ---- storing (JMVMPropStore.cpp) ----
    // Writes every marked property (with enableUseLastBackupVmGuestSize, the
    // last backup's guest size first). 0, or the first failing write's code;
    // the properties written before it stay written.
    long long SetVMPropertiesInDB(bool insertOnly);
    // Updates every row of that name, or adds one when there is none (with
    // insertOnly, adds without looking). 0, 1000 when the name or the value
    // is over 1024 bytes (nothing written), or the database code.
    long long SetProperty(const std::string& name, const std::string& value, bool insertOnly);
    // Adds one row through JMAddVmProp: 0, 1000 when too long, or the
    // database code (100: the procedure answered no row).
    long long InsertProperty(const std::string& name, const std::string& value);
    // The guest size and its validity recorded for the virtual machine by the
    // subclient's last completed backup, when that backup succeeded (status
    // 0) or partly succeeded (3). True when both were read.
    bool FetchVmGuestSizeFromLastBackupJob(int vmClientId, long long& guestSize, bool& isValid);
    void enableUseLastBackupVmGuestSize(bool enable) { m_useLastBackupVmGuestSize = enable; }

    // ---- reading (JMVMPropFetch.cpp) ----
    // One property's text: 0 with value set, 0 with value untouched when the
    // row does not exist, else the database code (value untouched).
    long long FetchProperty(const std::string& name, std::string& value);
    // The same parsed: a missing row reads as 0 (false).
    long long FetchIntProperty(const std::string& name, int& value);
    long long FetchBoolProperty(const std::string& name, bool& value);
    long long FetchLongProperty(const std::string& name, unsigned long& value);
    long long FetchLongLongProperty(const std::string& name, unsigned long long& value);
    // Reads a fixed set of 32 properties, and for a virtual machine with a
    // per-VM job the GUID of that job's backup set. 0; 100 when the virtual
    // machine has no rows (nothing changed); else the first failing code.
    long long FetchVMProperties();

    // Reads every row of the virtual machine in the job (never in a
    // transaction) into the properties it names; a name read twice keeps the
    // later value. True when at least one row was read and no error occurred.
    bool FetchAllVMProperties();

    // ---- setters: each stores the value and marks its bit ----
    void setVMHardwareVersion(const std::string& v) { vmHardwareVersion = v; mark(0); }
    void setVMTransportMode(const std::string& v) { vmTransportMode = v; mark(1); }
    void setVMCBTStatus(const std::string& v) { vmCBTStatus = v; mark(2); }
    void setVMBackupType(const int& v) { vmBackupType = v; mark(3); }
    void setVMSize(const unsigned long long& v) { vmSize = v; mark(4); }
    void setVMBackStartTime(const unsigned long& v) { vmBackupStartTime = v; mark(5); }
    void setVMBackEndTime(const unsigned long& v) { vmBackupEndTime = v; mark(6); }
    void setVMFailureReason(const std::string& v) { vmFailureReason = v; mark(7); }
    void setVMStatus(const int& v) { vmStatus = v; mark(8); }
    void setVMUsedSpace(const unsigned long long& v) { vmUsedSpace = v; mark(9); }
    void setVMOperatingSystem(const std::string& v) { vmOperatingSystem = v; mark(10); }
    void setVMStubStatus(const int& v) { vmStubStatus = v; mark(11); }
    void setVMGUID(const std::string& v) { vmGUID = v; mark(12); }
    void setVMAgent(const std::string& v) { vmAgent = v; mark(13); }
    // Stored under the name "vmPowerState".
    void setVMPoweredOffSince(const unsigned long long& v) { vmPowerState = v; mark(14); }
    void setVMHost(const std::string& v) { vmHost = v; mark(15); }
    void setToolsVersion(const std::string& v) { vmToolsVersion = v; mark(16); }
    void setVMGuestSize(const unsigned long long& v) { vmGuestSize = v; mark(17); }
    void setIsArchivedByCurrentJob(const bool& v) { vmIsArchivedByCurrJob = v; mark(18); }
    void setIsPoweredOffByCurrentJob(const bool& v) { vmIsPoweredOffByCurrJob = v; mark(19); }
    void setIsGuestSizeValid(bool v) { vmIsGuestSizeValid = v; mark(20); }
    void setDestinationVM(const std::string& v) { vmDestinationVM = v; mark(21); }
    void setRestoredSize(const unsigned long long& v) { vmRestoredSize = v; mark(22); }
    void setPowerStatus(const int& v) { vmPowerStatus = v; mark(23); }
    void setSyncStatus(const App::VSAReplicationStatus& v) { vmSyncStatus = v; mark(24); }
    void setLastSyncedBkpJob(const unsigned long& v) { vmLastSyncedBkpJob = v; mark(25); }
    void setApplJobDetails(const std::string& v) { vmApplJobDetails = v; mark(26); }
    void setInstanceSize(const std::string& v) { vmInstanceSize = v; mark(27); }
    void setHostVersion(const std::string& v) { vmHostVersion = v; mark(28); }
    void setPseudoVMJobId(const int& v) { vmPseudoJobID = v; mark(29); }
    void setDatastore(const std::string& v) { vmDatastore = v; mark(30); }
    void setApplAwareWorkflowJobId(const unsigned long& v) { vmApplAwareWorkFlowJobId = v; mark(31); }
    void setESXProxy(const std::string& v) { vmESXProxy = v; mark(32); }
    void setHostCPUSockets(const int& v) { vmNumHostCPUSockets = v; mark(33); }
    void setTotalFiles(const unsigned long long& v) { vmTotalFiles = v; mark(34); }
    void setSuccessfulCIedFiles(const unsigned long long& v) { vmSuccessfulCIedFiles = v; mark(35); }
    void setFailedCIedFiles(const unsigned long long& v) { vmFailedCIedFiles = v; mark(36); }
    void setDestinationVendor(int v) { vmDestinationVendor = v; mark(37); }
    void setPercentCompleted(const int& v) { vmPercentComplete = v; mark(38); }
    void setVmSourceBkpJobId(const int& v) { vmVmSourceBkpJobId = v; mark(39); }
    void setArchFileId(const int& v) { vmArchFileId = v; mark(40); }
    void setAppId(const int& v) { vmAppId = v; mark(41); }
    void setAppGuid(const std::string& v) { vmAppGuid = v; mark(42); }
    void setBackupSetGuid(const std::string& v) { vmBackupSetGuid = v; mark(43); }
    void setCreateSnapshotDuration(const unsigned int& v) { vmCreateSnapshotDuration = v; mark(44); }
    void setDeleteSnapshotDuration(const unsigned int& v) { vmDeleteSnapshotDuration = v; mark(45); }
    void setSnapshotSize(const unsigned long long& v) { vmSnapshotSize = v; mark(46); }
    void setBkpLevel(const int& v) { vmBkpLevel = v; mark(47); }
    void setLastSuccessfulBackupTime(const int& v) { vmLastSuccessfulBackupTime = v; mark(48); }
    void setCurrentThroughput(const float& v) { vmCurrentThroughput = v; mark(49); }
    void setAverageThroughput(const float& v) { vmAverageThroughput = v; mark(50); }
    void setBackupErrorFlags(const int& v) { vmBackupErrorFlags = v; mark(51); }

    unsigned long long getDirtyMask() const { return m_dirtyMask; }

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
    // The value of the property with that bit, by its type.
    using Value = std::variant<std::string*, int*, unsigned int*, unsigned long*, unsigned long long*, bool*, float*,
                               App::VSAReplicationStatus*>;
    Value property(int bit);
    // The text the property's value is stored as.
    std::string textOf(int bit);
    // Reads the property with that bit from its row, by its type, through t.
    long long fetchOne(APP_VMProp& t, int bit);
    // FetchProperty and the writes through the caller's objects, so that a
    // run of them reuses one statement each.
    long long readProperty(APP_VMProp& t, const std::string& name, std::string& value);
    long long setProperty(APP_VMProp& t, JMAddVmProp& add, const std::string& name, const std::string& value,
                          bool insertOnly);
    long long insertProperty(JMAddVmProp& add, const std::string& name, const std::string& value);
    void mark(int bit) { m_dirtyMask |= 1ULL << bit; }
    // The checks of a write: 1000 (logged under the operation's name) when the
    // name or the value is too long, else 0.
    long long checkLength(const char* operation, const std::string& name, const std::string& value);
    // Replaces vmBackupSetGuid by the GUID of the per-VM job's backup set.
    void takePseudoJobBackupSetGuid();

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
