// The agent, instance and client settings behind the job manager's placement
// and lookup questions (names in AgentSettingNames.h), a client's operating
// system and special flags, and the client of an instance.
#include "objmodel/AgentSettingNames.h"

#include "Db/KMDBFamily.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "platform/db/DBtable.h"
#include "objmodel/Adapters.h"
#include "objmodel/AgentProps.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/InstallManager.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "objmodel/SimOperatingSystemTable.h"
#include "objmodel/SubclientTypes.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {

using kmobj::PropOwner;
namespace agentsetting = kmobj::agentsetting;

// A number whose 0 means "none recorded": KM_PROP_NOT_FOUND then.
template <class Number>
int readRecordedId(PropOwner owner, unsigned long id, const char* setting, Number& value, void* tran)
{
    // The value comes through readSetting, so a setting never set on an existing entity reads 0
    // and then reports KM_PROP_NOT_FOUND, the same as a stored 0. For example, "17" sets value to
    // 17, while "0" or no setting leaves value untouched.
    long long v = 0;
    const int rc = kmobj::readSetting(owner, id, setting, v, tran);
    if (rc != 0)
        return rc;
    if (v == 0)
        return KM_PROP_NOT_FOUND;
    value = static_cast<Number>(v);
    return 0;
}

std::string errorText(int code)
{
    // The two property codes get fixed texts, 0 gets "Success", and every other code gets
    // DBtable's text for that database code.
    switch (code) {
    case 0:
        return "Success";
    case KM_PROP_NOT_FOUND:
        return "The entity or its setting does not exist";
    case KM_PROP_BAD_VALUE:
        return "The stored setting is not a number";
    default:
        return DBtable::getErrorStr(code);
    }
}

}  // namespace

// ---- instances ----

int PostgreSQLInstance::isStandbyBackupEnabled(bool& on, void* tran)
{
    // Each switch goes through the bool readSetting, so a setting never set reads false on an
    // instance that has its configuration row.
    return kmobj::readSetting(PropOwner::Instance, getInstanceId(), agentsetting::kPgStandbyBackupEnabled, on, tran);
}

int PostgreSQLInstance::isUseMasterForDataBackup(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Instance, getInstanceId(), agentsetting::kPgUseMasterForDataBackup, on, tran);
}

int PostgreSQLInstance::isUseMasterForLogBackup(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Instance, getInstanceId(), agentsetting::kPgUseMasterForLogBackup, on, tran);
}

int MsSqlInstance::getServerType(std::string& type, void* tran)
{
    return kmobj::readSetting(PropOwner::Instance, getInstanceId(), agentsetting::kMsSqlServerType, type, tran);
}

// Any failure reading the switch is reported as not validated, with messageId untouched. When the
// instance is not validated, the message id is read without checking its code, so messageId
// changes only if that read succeeds.
bool MsSqlInstance::IsInstanceValidated(unsigned int& messageId, void* tran)
{
    bool validated = false;
    if (kmobj::readSetting(PropOwner::Instance, getInstanceId(), agentsetting::kMsSqlInstanceValidated, validated, tran) != 0)
        return false;
    if (!validated)
        kmobj::readNumberSetting(PropOwner::Instance, getInstanceId(), agentsetting::kMsSqlValidationMessageId,
                                 messageId, tran);
    return validated;
}

int MySqlInstance::getMySqlMEBEnabled(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Instance, getInstanceId(), agentsetting::kMySqlMEBEnabled, on, tran);
}

int MySqlInstance::getEnableProxyBackup(int& on, void* tran)
{
    // The number form passes the stored value through narrowed to int, so values other than 0 and
    // 1 reach the caller as stored.
    return kmobj::readNumberSetting(PropOwner::Instance, getInstanceId(), agentsetting::kMySqlEnableProxyBackup, on,
                                    tran);
}

int MySqlInstance::getRunLogBackupOnProxy(int& on, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Instance, getInstanceId(), agentsetting::kMySqlRunLogBackupOnProxy, on,
                                    tran);
}

int MySqlInstance::getMysqlProxyServerInstance(unsigned long& instanceId, void* tran)
{
    // A stored 0 or a setting never set both give KM_PROP_NOT_FOUND, with instanceId untouched.
    return readRecordedId(PropOwner::Instance, getInstanceId(), agentsetting::kMySqlProxyServerInstance, instanceId,
                          tran);
}

int ClientFromInstanceId::getClientId(unsigned long instanceId, unsigned long& clientId, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    // With several applications on the instance, the one with the lowest id decides the client.
    // readOneRow's code is returned as it is, and m_error gets its text on failure.
    app.setWhere("instance = %d", static_cast<int>(instanceId));
    app.setOrderBy("id");
    app.setTop(1);
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        clientId = static_cast<unsigned long>(app.getDataPtr()->clientId);
    else
        m_error = errorText(rc);
    return rc;
}

// ---- clients ----

int ClientProperties::getClientAppType(int& type, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Client, m_clientId, agentsetting::kClientAppType, type, tran);
}

int ClientProperties::isOffice365PseudoClient(bool& pseudo, void* tran)
{
    return kmobj::readSetting(PropOwner::Client, m_clientId, agentsetting::kOffice365PseudoClient, pseudo, tran);
}

int ClientProperties::getCaseManagerCaseType(int& type, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Client, m_clientId, agentsetting::kCaseManagerCaseType, type, tran);
}

int ClientProperties::getCurrentPhysicalNode(unsigned long& nodeId, void* tran)
{
    // A node id of 0 counts as none recorded, the same as a setting never set.
    return readRecordedId(PropOwner::Client, m_clientId, agentsetting::kCurrentPhysicalNode, nodeId, tran);
}

std::string ClientProperties::getErrorString(int code) { return errorText(code); }

int KMClient::getOperatingSystemId(int& osId, void* tran)
{
    // Both client-row reads first call resolve and return its code when it fails. Only then do
    // they read APP_Client by m_clientId.
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    client.setWhere("id = %d", static_cast<int>(m_clientId));
    rc = kmobj::readOneRow(client);
    if (rc == 0)
        osId = client.getDataPtr()->simOperatingSystemId;
    return rc;
}

int KMClient::getSpecialClientFlags(unsigned long& flags, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    client.setWhere("id = %d", static_cast<int>(m_clientId));
    rc = kmobj::readOneRow(client);
    if (rc == 0)
        flags = static_cast<unsigned long>(static_cast<unsigned int>(client.getDataPtr()->specialClientFlags));
    return rc;
}

int KMSimOperatingSystem::IsAIX(int osId, bool& isAix)
{
    // The query runs on the object's own m_tran. An os id with no row is not an error: isAix
    // becomes false and the call returns 0.
    simOperatingSystem os(kmobj::asTran(m_tran));
    os.setWhere("id = %d", osId);
    const int rc = kmobj::readOneRow(os);
    if (rc == DB_NO_DATA) {
        isAix = false;
        return 0;
    }
    if (rc != 0) {
        m_error = errorText(rc);
        return rc;
    }
    // The family is compared to "AIX" without case, so "aix" also counts.
    isAix = strcasecmp(os.getDataPtr()->osFamily, "AIX") == 0;
    return 0;
}

// ---- subclients ----

int Subclient::getIsNASShareContents(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, agentsetting::kNASShareContents, on, tran);
}

int Subclient::getIsNASShareFasterSnapScan(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, agentsetting::kNASShareFasterSnapScan, on, tran);
}

int Subclient::getNASShareMountOptions(std::string& options, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, agentsetting::kNASShareMountOptions, options, tran);
}

int Subclient::getRetainItemsOnSourceIndefinitely(bool& on, void* tran)
{
    // The switch is stored under the name "Is Backup Retention Mode Enabled", not a name about the
    // source.
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, agentsetting::kRetainItemsOnSource, on, tran);
}

int Subclient::getArchiveRetentionMode(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, agentsetting::kArchiveRetentionMode, on, tran);
}

std::string Subclient::getErrorString(int code) { return errorText(code); }

int OracleBackpack::isLogOnlySubclient(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kOracleLogOnly, on, tran);
}

int OracleBackpack::getPlanID(int& planId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kPlanId, planId, tran);
}

int MySqlSubclient::getUseProxyForBackup(int& on, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kMySqlUseProxyForBackup, on,
                                    tran);
}

int MySqlSubclient::getFailOverToProduction(int& on, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kMySqlFailOverToProduction,
                                    on, tran);
}

int SalesforceSubclient::getBackupSFMetaData(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kSFBackupMetaData, on, tran);
}

int SalesforceSubclient::isSFMetaDataFullBackupDone(bool& done, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kSFMetaDataFullBackupDone, done,
                              tran);
}

int SalesforceSubclient::setSFMetaDataFullBackupDone(bool done, void* tran)
{
    // The switch is stored as 1 or 0. It is written only when the subclient has its
    // APP_Application row; otherwise KM_PROP_NOT_FOUND comes back and nothing is written.
    return kmobj::writeSetting(PropOwner::Subclient, getSubclientId(), agentsetting::kSFMetaDataFullBackupDone,
                               done ? 1 : 0, tran);
}

// ---- backup sets ----

int BackupSet::isSPOffice365(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::BackupSet, m_backupSetId, agentsetting::kSPOffice365, on, tran);
}

int FsBackupSet::getCustomApplicationType(int& type, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::BackupSet, getBackupSetId(), agentsetting::kCustomApplicationType, type, tran);
}

int ExchangeSinglexBackupSet::getBackupsetType(unsigned long& type, void* tran)
{
    std::string text;
    // The type is read as text so that it can be parsed whole. An empty text, either never set or
    // stored empty, gives KM_PROP_NOT_FOUND.
    const int rc = kmobj::readSetting(PropOwner::BackupSet, getBackupSetId(), agentsetting::kExchangeSinglexType, text, tran);
    if (rc != 0)
        return rc;
    if (text.empty())
        return KM_PROP_NOT_FOUND;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Only a text that is entirely a decimal number in range is accepted: "12" sets type to 12,
    // while "12a" or an overflowing number gives KM_PROP_BAD_VALUE with type untouched.
    if (errno != 0 || *end != '\0')
        return KM_PROP_BAD_VALUE;
    type = value;
    return 0;
}
