// Settings of the database agents' subclients, backup sets, instances and
// clients, kept as the entities' properties.
#include "objmodel/AgentPropNames.h"
#include "objmodel/AgentProps.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "objmodel/SubclientTypes.h"

#include <string>
#include <type_traits>

namespace {

using kmobj::PropOwner;
namespace ap = kmobj::agentprop;

// Switches and texts read as they are; other numbers narrowed to the caller's type.
template <class Value>
int settingValue(PropOwner owner, unsigned long id, const char* name, Value& value, void* tran)
{
    // Chosen at compile time by the type of value, so each getter's out-parameter type picks the
    // reader: bool and std::string use readSetting, and the int, unsigned int and unsigned long
    // getters below use readNumberSetting.
    if constexpr (std::is_same_v<Value, bool> || std::is_same_v<Value, std::string>)
        return kmobj::readSetting(owner, id, name, value, tran);
    else
        return kmobj::readNumberSetting(owner, id, name, value, tran);
}

// Reads a setting of the subclient with that id; the reader's result code is returned as it is.
template <class Value>
int subclientValue(unsigned long id, const char* name, Value& value, void* tran)
{
    return settingValue(PropOwner::Subclient, id, name, value, tran);
}

// The same, for an instance's settings.
template <class Value>
int instanceValue(unsigned long id, const char* name, Value& value, void* tran)
{
    return settingValue(PropOwner::Instance, id, name, value, tran);
}

}  // namespace

// ---- DB2 ----

int DB2Backpack::getBackupMode(int& mode, void* tran) { return subclientValue(getSubclientId(), ap::kDB2BackupMode, mode, tran); }
// Each DB2 getter reads one property of its own subclient by name; the reader writes the value,
// and its code is returned unchanged.
int DB2Backpack::getBackupType(int& type, void* tran) { return subclientValue(getSubclientId(), ap::kDB2BackupType, type, tran); }
int DB2Backpack::getBackupDataValue(int& value, void* tran)
{
    return subclientValue(getSubclientId(), ap::kDB2BackupData, value, tran);
}
int DB2Backpack::getBackupArchiveLogValue(int& value, void* tran)
{
    return subclientValue(getSubclientId(), ap::kDB2BackupArchiveLog, value, tran);
}
// kEnableTableBrowse is also read by OracleBackpack::getEnableTableBrowse: the same property name,
// each on its own subclient.
int DB2Backpack::getEnableTableBrowse(bool& enabled, void* tran)
{
    return subclientValue(getSubclientId(), ap::kEnableTableBrowse, enabled, tran);
}

int DB2Instance::getDefaultCommandLineSP(unsigned long& policyId, void* tran)
{
    // The policy id goes through the number path into an unsigned long.
    return instanceValue(getInstanceId(), ap::kDB2CommandLineSP, policyId, tran);
}
int DB2Instance::getPureScaleInstance(bool& pureScale, void* tran)
{
    return instanceValue(getInstanceId(), ap::kDB2PureScale, pureScale, tran);
}

// ---- Oracle and SAP ----

int OracleBackpack::getOnlineFull(bool& onlineFull, void* tran)
{
    return subclientValue(getSubclientId(), ap::kOracleOnlineFull, onlineFull, tran);
}
int OracleBackpack::getBackupMode(int& mode, void* tran)
{
    return subclientValue(getSubclientId(), ap::kOracleBackupMode, mode, tran);
}
int OracleBackpack::getBackupDevice(int& device, void* tran)
{
    return subclientValue(getSubclientId(), ap::kOracleBackupDevice, device, tran);
}
// The out-parameter is a std::string, so this getter goes through readSetting rather than the
// number reader.
int OracleBackpack::getSubclientType(std::string& type, void* tran)
{
    return subclientValue(getSubclientId(), ap::kOracleSubclientType, type, tran);
}
int OracleBackpack::getEnableTableBrowse(bool& enabled, void* tran)
{
    return subclientValue(getSubclientId(), ap::kEnableTableBrowse, enabled, tran);
}
int OracleBackpack::getUseRmanForLogBackup(bool& useRman, void* tran)
{
    return subclientValue(getSubclientId(), ap::kUseRmanForLogBackup, useRman, tran);
}

// ---- SQL Server ----

int MsSqlSubclient::getBkpCOnversion(unsigned long& word, void* tran)
{
    // Read as a number into an unsigned long, like the other getters that take neither a bool nor
    // a string.
    return subclientValue(getSubclientId(), ap::kMsSqlBackupConversion, word, tran);
}
int MsSqlSubclient::getSQLSubclientType(int& type, void* tran)
{
    return subclientValue(getSubclientId(), ap::kMsSqlSubclientType, type, tran);
}

// Instance settings are keyed by getInstanceId rather than by the subclient id.
int MsSqlInstance::isUseSnapshotWriter(bool& use, void* tran)
{
    return instanceValue(getInstanceId(), ap::kMsSqlUseSnapshotWriter, use, tran);
}
int MsSqlInstance::isUseVSS(bool& use, void* tran) { return instanceValue(getInstanceId(), ap::kMsSqlUseVSS, use, tran); }
int MsSqlInstance::getSQLVersion(std::string& version, void* tran)
{
    return instanceValue(getInstanceId(), ap::kMsSqlVersion, version, tran);
}

// The client id comes from getClientId first. If that call fails, its code is returned, no setting
// is read and member stays untouched.
int KMClient::isMSSQLAGClient(bool& member, void* tran)
{
    unsigned long id = 0;
    const int rc = getClientId(id, tran);
    return rc != 0 ? rc : kmobj::readSetting(PropOwner::Client, id, ap::kMSSQLAGClient, member, tran);
}

// ---- other database agents ----

int InformixBackpack::getIncrementalLevel(int& level, void* tran)
{
    // The level is an int, so it takes the number path.
    return subclientValue(getSubclientId(), ap::kInformixIncrementalLevel, level, tran);
}

int EDCInstance::getInstanceType(unsigned int& type, void* tran)
{
    // An unsigned int, so it is read through readNumberSetting.
    return instanceValue(getInstanceId(), ap::kEDCInstanceType, type, tran);
}

int PostgreSQLSubclient::isFSSubclient(bool& isFS, void* tran)
{
    return subclientValue(getSubclientId(), ap::kPostgreSqlFSSubclient, isFS, tran);
}

// No backup-set helper exists here, so readSetting is called with PropOwner::BackupSet directly;
// the value is a bool, as settingValue would also route it.
int PostgreSQLBackupSet::isDefaultFSBackupSet(bool& isDefault, void* tran)
{
    return kmobj::readSetting(PropOwner::BackupSet, getBackupSetId(), ap::kPostgreSqlDefaultFS, isDefault, tran);
}

int SybaseSubclient::getIsDumpBasedBackupEnabled(bool& enabled, void* tran)
{
    return subclientValue(getSubclientId(), ap::kSybaseDumpBasedBackup, enabled, tran);
}

int LotusNotesLKSubclient::getBackupOptions(unsigned long& options, void* tran)
{
    return subclientValue(getSubclientId(), ap::kLotusNotesBackupOptions, options, tran);
}

int LotusNotes6Subclient::isUpgradeCheckPending(bool& pending, void* tran)
{
    return subclientValue(getSubclientId(), ap::kUpgradeCheckPending, pending, tran);
}
// Clears, through clearSetting, the same property isUpgradeCheckPending reads on this subclient,
// and returns its code.
int LotusNotes6Subclient::clearUpgradeCheckPending(void* tran)
{
    return kmobj::clearSetting(PropOwner::Subclient, getSubclientId(), ap::kUpgradeCheckPending, tran);
}
