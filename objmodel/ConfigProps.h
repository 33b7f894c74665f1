#pragma once
// Properties of configuration entities, kept as rows of their property
// tables (owner id, attribute name, type, value, created, modified). The row
// with modified = 0 is the current value; a change stamps the current row
// with the time of the change and adds the new current row, so earlier
// values stay as history. Every call takes the caller's transaction (a
// DBtran* or null); a change without one runs as one unit of its own.
#include <string>

namespace kmobj {

enum class PropOwner {
    Subclient,  // APP_SubClientProp, owner: the subclient (application) id
    Client,     // APP_ClientProp, owner: the client id
    Instance,   // APP_InstanceProp, owner: the instance id
    BackupSet,  // APP_BackupSetProp, owner: the backup set id
};

// Attribute types, as the property rows record them.
constexpr int PROP_TYPE_INTEGER = 1;
constexpr int PROP_TYPE_TEXT = 7;

// Names of the properties the object model keeps. Names that end in a blank
// are followed by a number (a reference-time type, a backup level, a kind).
namespace prop {
// subclient (APP_SubClientProp)
constexpr const char* kBackupRefTime = "Backup Reference Time ";
constexpr const char* kBackupRefTimeChangeReason = "Backup Reference Time Change Reason";
constexpr const char* kRemoveBackupTimeAfterJob = "Remove Backup Time After Current Job ";
constexpr const char* kTurboRefTime = "Turbo Reference Time ";
constexpr const char* kLastBackupJobId = "Last Backup Job Id ";
constexpr const char* kLastSnapBackupJobId = "Last Snap Backup Job Id ";
constexpr const char* kFirstTurboJobId = "First Turbo Job Id";
constexpr const char* kFirstTeskJobId = "First Tesk Job Id";
constexpr const char* kLastIncrTeskJobId = "Last Incr Tesk Job Id ";
constexpr const char* kLastBackupStartTime = "Last Backup Start Time";
constexpr const char* kFullBackupCycleNum = "Full Backup Cycle Number";
constexpr const char* kNonFullBackupCycleNum = "Non Full Backup Cycle Number";
constexpr const char* kVerifySyntheticFull = "Verify Synthetic Full";
constexpr const char* kSynthFullFinishPending = "SynthFullFinishPending";  // "1" while pending
constexpr const char* kForceDifferential = "Force Differential On Next Backup";
constexpr const char* kCurrentCycleType = "Current Cycle Type";
constexpr const char* kUseIncremental = "Use Incremental";
constexpr const char* kFastIncrementalForCycle = "Fast Incremental For Cycle";
constexpr const char* kFastIncrementalEnabled = "Fast Incremental Enabled";
constexpr const char* kTurboMode = "Turbo Mode";
constexpr const char* kReferenceCopySubclient = "Reference Copy Subclient";
constexpr const char* kRefCopyFirstBackupDone = "Reference Copy First Backup Done";
// client (APP_ClientProp)
constexpr const char* kPersonalWorkstation = "Personal Workstation Enabled";
constexpr const char* kVirtualClient = "Virtual Client";
constexpr const char* kRSAPublicKey = "RSA Public Key";
constexpr const char* kVersionInfo = "Version Info";
constexpr const char* kObjServerMemberServers = "Object Server Member Servers";
constexpr const char* kUserCentricClient = "User Centric Client";
constexpr const char* kUserCentricAssociation = "User Centric Client Association";
// when the client was last upgraded (seconds); none: never upgraded
constexpr const char* kClientUpgradeTime = "Client Upgrade Time";
// a virtual machine's client, as its status reports record them
constexpr const char* kVMName = "Virtual Machine Name";
constexpr const char* kVMDatastore = "Virtual Machine Datastore";
constexpr const char* kVMHardwareVersion = "Virtual Machine Hardware Version";
constexpr const char* kVMHostVersion = "Virtual Machine Host Version";
constexpr const char* kVMInstanceSize = "Virtual Machine Instance Size";
constexpr const char* kVMOperatingSystem = "Virtual Machine Operating System Name";
constexpr const char* kVMToolsVersion = "Virtual Machine Tools Version";
constexpr const char* kVSAProjectId = "Virtual Machine Project Id";
// a virtual machine's client, as its status reports keep them up to date
constexpr const char* kVMVirtualEntityFlags = "Virtual Entity Flags";  // bit 0x200: reported with a non-zero status
constexpr const char* kVMInstanceId = "Virtual Machine Instance Id";
constexpr const char* kVMDeletionTime = "Virtual Machine Deletion Time";  // 0: not deleted
constexpr const char* kVMHeartbeat = "Virtual Machine Heartbeat";        // end of its last backup (seconds)
constexpr const char* kHostCPUSockets = "Host CPU Sockets";
// an instance (APP_InstanceProp) that stands for one virtual machine
constexpr const char* kVMInstance = "Virtual Machine Instance";
// virtual-server subclients, backup sets and instances
constexpr const char* kVMRefTimesBlob = "VM Reference Times Blob";
constexpr const char* kBackupViewLevel = "Backup View Level";
constexpr const char* kESXAutoDiscover = "ESX Auto Discover";
constexpr const char* kVirtualServerInstanceType = "Virtual Server Instance Type";
// a client's agent (APP_OVUProp)
constexpr const char* kOVUVersion = "OVU Version";
constexpr const char* kEnableArchive = "Enable Archive";
}  // namespace prop

// The owner's current value: 0 with value set, KM_PROP_NOT_FOUND when there
// is none, else the database code.
int getProp(PropOwner owner, unsigned long ownerId, const std::string& name, std::string& value, void* tran);
// The same as a whole number; a stored text that is not one is KM_PROP_BAD_VALUE.
int getProp(PropOwner owner, unsigned long ownerId, const std::string& name, long long& value, void* tran);
// A flag: true when the current value is a non-zero number; no value reads
// as false (0). Other results as getProp.
int getFlagProp(PropOwner owner, unsigned long ownerId, const std::string& name, bool& value, void* tran);

// The value that was current at asOf (seconds; 0: now, as getProp): the
// newest row created no later and not yet replaced then. Backup-set rows
// keep no creation time: the oldest row not yet replaced then answers.
// Results as getProp.
int getPropAsOf(PropOwner owner, unsigned long ownerId, const std::string& name, std::string& value, long long asOf,
                void* tran);
int getPropAsOf(PropOwner owner, unsigned long ownerId, const std::string& name, long long& value, long long asOf,
                void* tran);

// Makes value the current one. 0 or the database code.
int setProp(PropOwner owner, unsigned long ownerId, const std::string& name, int type, const std::string& value,
            void* tran);
int setProp(PropOwner owner, unsigned long ownerId, const std::string& name, long long value, void* tran);
// Ends the current value; 0 also when there was none.
int removeProp(PropOwner owner, unsigned long ownerId, const std::string& name, void* tran);

// The current value of a property of a client's agent (APP_OVUProp, owned by
// the component of that client and agent type in APP_OVUName); created, when
// given, receives the row's creation time. Results as getProp.
int getAgentProp(unsigned long clientId, unsigned long appTypeId, const std::string& name, std::string& value,
                 long long* created, void* tran);

// 0 when the subclient (application) or client has a configuration row,
// KM_PROP_NOT_FOUND when it has none, else the database code.
int subclientExists(unsigned long subclientId, void* tran);
int clientExists(unsigned long clientId, void* tran);

}  // namespace kmobj
