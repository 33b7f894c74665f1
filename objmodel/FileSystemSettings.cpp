// Configuration flags of subclients, backup sets and agent types that the job
// manager reads before a backup, kept as the entities' properties.
#include "objmodel/AgentPropNames.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/SubclientTypes.h"

#include "Db/Tbl/APP_Application.h"
#include "platform/db/DBResult.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using kmobj::PropOwner;
namespace ap = kmobj::agentprop;

// The subclientStatus bit that isDeleted tests.
constexpr int kSubclientDeleted = 0x2;

// Reads a subclient property into whatever type the caller passes (bool, string or number) through
// readSetting.
template <class Value>
int subclientSetting(unsigned long id, const char* name, Value& value, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, id, name, value, tran);
}

// Numeric subclient properties go through readNumberSetting instead of readSetting.
template <class Number>
int fileSystemNumber(unsigned long id, const char* name, Number& value, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, id, name, value, tran);
}

// Reads a backup-set property into a bool.
int backupSetFlag(unsigned long id, const char* name, bool& value, void* tran)
{
    return kmobj::readSetting(PropOwner::BackupSet, id, name, value, tran);
}

// A null name never matches. Otherwise the name must equal one of the three entries exactly
// (strcmp, case-sensitive), so an unlisted property is rejected before any database read.
bool isCommandProperty(const char* property, const char* const (&names)[3])
{
    if (!property)
        return false;
    for (const char* n : names)
        if (std::strcmp(property, n) == 0)
            return true;
    return false;
}

// The only property names getPreCommand and getPostCommand will read.
const char* const kPreCommands[3] = {KM_PRECOMMAND_IFIND, KM_PRECOMMAND_BACKUP, KM_PRECOMMAND_LOG};
const char* const kPostCommands[3] = {KM_POSTCOMMAND_IFIND, KM_POSTCOMMAND_BACKUP, KM_POSTCOMMAND_LOG};

}  // namespace

// ---- Subclient ----

int Subclient::isDeleted(bool& deleted, void* tran)
{
    // Looks up the subclient's own APP_Application row by id. If there is no row or the read
    // fails, readOneRow's code is returned and deleted is left untouched.
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_subclientId));
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        deleted = (app.getDataPtr()->subclientStatus & kSubclientDeleted) != 0;
    return rc;
}

int Subclient::isLogCommandLineSubclient(bool& logCommandLine, void* tran)
{
    return subclientSetting(m_subclientId, ap::kLogCommandLine, logCommandLine, tran);
}

int Subclient::getBackupTime(int type, BackupRefTime& time, void* tran)
{
    long long seconds = 0;
    // The property name is kBackupRefTime with the type number appended; for type 3, the name ends
    // in "3". The temporary string lives until the end of the statement, so c_str stays valid for
    // the call.
    const int rc =
        subclientSetting(m_subclientId, (kmobj::prop::kBackupRefTime + std::to_string(type)).c_str(), seconds, tran);
    if (rc == 0)
        time = BackupRefTime(type, KMDate(seconds));
    return rc;
}

// ---- SubclientConf ----

int SubclientConf::getSRMDataCollectionOptions(unsigned long& options, void* tran)
{
    return fileSystemNumber(getSubclientId(), ap::kSRMDataCollection, options, tran);
}

int SubclientConf::isMiningSubclient(bool& mining, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kMiningSubclient, mining, tran);
}

int SubclientConf::getMiningSubClient(int& subclientId, void* tran)
{
    // The mining source subclient and the mining client are kept as separate numeric properties of
    // this subclient.
    return fileSystemNumber(getSubclientId(), ap::kMiningSourceSubclient, subclientId, tran);
}

int SubclientConf::getMiningClient(int& clientId, void* tran)
{
    return fileSystemNumber(getSubclientId(), ap::kMiningClient, clientId, tran);
}

int SubclientConf::isProxyClientForMining(bool& usesProxy, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kMiningUsesProxy, usesProxy, tran);
}

int SubclientConf::getMiningProxyClient(int& clientId, void* tran)
{
    return fileSystemNumber(getSubclientId(), ap::kMiningProxyClient, clientId, tran);
}

int SubclientConf::isSystemState(bool& systemState, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kSystemState, systemState, tran);
}

int SubclientConf::setSystemState(void* tran)
{
    // This always writes 1 to the kSystemState property, which isSystemState and
    // Win2KFsSubclientConfiguration::getSystemStateOption both read.
    return kmobj::writeSetting(PropOwner::Subclient, getSubclientId(), ap::kSystemState, 1, tran);
}

int SubclientConf::isSystemRecoverySubclient(bool& systemRecovery, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kSystemRecovery, systemRecovery, tran);
}

int SubclientConf::getSRBootServerName(std::string& name, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kSRBootServerName, name, tran);
}

int SubclientConf::getSRBootServerDir(std::string& dir, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kSRBootServerDir, dir, tran);
}

int SubclientConf::getPrePostOption(unsigned long& option, void* tran)
{
    return fileSystemNumber(getSubclientId(), ap::kPrePostOption, option, tran);
}

int SubclientConf::isSingleInstanceEnabled(bool& enabled, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kSingleInstance, enabled, tran);
}

int Win2KFsSubclientConfiguration::getSystemStateOption(bool& systemState, void* tran)
{
    // Reads the same kSystemState property as SubclientConf::isSystemState.
    return subclientSetting(getSubclientId(), ap::kSystemState, systemState, tran);
}

int ImageWinFSSubclient::isSkipSnapshot(bool& skip, void* tran)
{
    return subclientSetting(getSubclientId(), ap::kSkipSnapshot, skip, tran);
}

// ---- backup sets ----

int BackupSet::isUseArchiveBit(bool& use, void* tran) { return backupSetFlag(m_backupSetId, ap::kUseArchiveBit, use, tran); }

int BackupSet::isDecompressData(bool& decompress, void* tran)
{
    return backupSetFlag(m_backupSetId, ap::kDecompressData, decompress, tran);
}

int BackupSet::isOnDemandBackupset(bool& onDemand, void* tran)
{
    return backupSetFlag(m_backupSetId, ap::kOnDemandBackupSet, onDemand, tran);
}

int WinFSLarkspanBackupSet::isILMClass(bool& ilm, void* tran)
{
    return backupSetFlag(getBackupSetId(), ap::kILMClass, ilm, tran);
}

// ---- agent types ----

int ApplicationTypeFS::getMaxSimultStubRecoveries(int& maxRecoveries, void* tran)
{
    std::string text;
    // The value is stored as text for this client and agent type, so it is parsed below. A read
    // failure returns that code unchanged.
    const int rc = kmobj::getAgentProp(getClientId(), getAppTypeId(), ap::kMaxSimultStubRecoveries, text, nullptr, tran);
    if (rc != 0)
        return rc;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a base-10 number in int range. For example, "12x" stops at 'x' and ""
    // parses nothing; both give KM_PROP_BAD_VALUE, and maxRecoveries is left untouched.
    if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return KM_PROP_BAD_VALUE;
    maxRecoveries = static_cast<int>(value);
    return 0;
}

// ---- the application's commands ----

int ApplicationId::getAppType(KMAppType& type, void*) const
{
    // Until the application is loaded, every getter returns DB_NO_DATA without touching its
    // output.
    if (!m_loaded)
        return DB_NO_DATA;
    type = static_cast<KMAppType>(m_appTypeId);
    return 0;
}

int ApplicationId::getPreCommand(const char* property, std::string& text, void* tran) const
{
    if (!m_loaded)
        return DB_NO_DATA;
    // A name that is not one of the three pre-command properties gives KM_PROP_NOT_FOUND without a
    // database read.
    if (!isCommandProperty(property, kPreCommands))
        return KM_PROP_NOT_FOUND;
    // Command texts are read as subclient properties keyed by the application id.
    return subclientSetting(static_cast<unsigned long>(m_appId), property, text, tran);
}

int ApplicationId::getPostCommand(const char* property, std::string& text, void* tran) const
{
    if (!m_loaded)
        return DB_NO_DATA;
    // This is the same check as getPreCommand, against the three post-command names.
    if (!isCommandProperty(property, kPostCommands))
        return KM_PROP_NOT_FOUND;
    return subclientSetting(static_cast<unsigned long>(m_appId), property, text, tran);
}
