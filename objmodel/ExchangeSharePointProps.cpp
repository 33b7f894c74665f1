// Exchange, SharePoint and DAG settings of subclients, backup sets, clients
// and the Exchange database agent, kept in the property tables.
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMDate.h"
#include "objmodel/PropertyLists.h"
#include "objmodel/SubclientTypes.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>

using kmobj::PropOwner;
namespace exprop = kmobj::exprop;

namespace {

// A switch of an entity that must exist: KM_PROP_NOT_FOUND for one that
// has no configuration row; never set reads as false.
int subclientFlag(unsigned long subclientId, const char* name, bool& on, void* tran)
{
    // Existence is checked first, so a subclient without a row returns that code and its
    // properties are never read.
    const int rc = kmobj::subclientExists(subclientId, tran);
    return rc != 0 ? rc : kmobj::getFlagProp(PropOwner::Subclient, subclientId, name, on, tran);
}

int clientFlag(unsigned long clientId, const char* name, bool& on, void* tran)
{
    // The same check-then-read order, for clients.
    const int rc = kmobj::clientExists(clientId, tran);
    return rc != 0 ? rc : kmobj::getFlagProp(PropOwner::Client, clientId, name, on, tran);
}

// The entries of a list property as they stood at asOf (0: now).
int appendList(unsigned long subclientId, const char* name, long long asOf, std::list<std::string>& out, void* tran)
{
    // out is never cleared. On any failure it stays as it was, because appending starts only after
    // both reads succeed.
    int rc = kmobj::subclientExists(subclientId, tran);
    if (rc != 0)
        return rc;
    std::vector<kmobj::PropRow> rows;
    rc = kmobj::getPropRows(PropOwner::Subclient, subclientId, name, rows, asOf, tran);
    if (rc != 0)
        return rc;
    // Rows are appended in the order getPropRows returns them. Rows with an empty value are
    // skipped.
    for (const kmobj::PropRow& row : rows)
        if (!row.value.empty())
            out.push_back(row.value);
    return 0;
}

}  // namespace

// ---- subclients ----

int Subclient::isSPDB(bool& isDB, void* tran)
{
    return subclientFlag(m_subclientId, exprop::kSharePointDB, isDB, tran);
}

// The date is stored as Unix time. The default 0 makes the list reads return current values.
void Subclient::setRefTime(const KMDate& time) { m_refTime = time.toUnixTime(); }

int SubclientConf::getSharepointContentDBName(std::list<std::string>& names, void* tran)
{
    // Reads as of the reference time from setRefTime, so a caller that never sets it gets the
    // current content databases.
    return appendList(getSubclientId(), exprop::kSharePointContentDBName, getRefTime(), names, tran);
}

int SubclientConf::getSharepointContentDirectoryName(std::list<std::string>& names, void* tran)
{
    return appendList(getSubclientId(), exprop::kSharePointContentDirectory, getRefTime(), names, tran);
}

// This and the next two Exchange subclient switches follow subclientFlag's rules: no row gives its
// code, and never set reads as false.
int MsExchangeSubclient::isReferenceCopyPSTArchving(bool& on, void* tran)
{
    return subclientFlag(getSubclientId(), exprop::kReferenceCopyPSTArchiving, on, tran);
}

int MsExchangeSubclient::GetUseSharePointAlternateAccessMethod(bool& on, void* tran)
{
    return subclientFlag(getSubclientId(), exprop::kSharePointAlternateAccess, on, tran);
}

int MsExchangeSubclient::isEnableFileBLOBStorageArchiving(bool& on, void* tran)
{
    return subclientFlag(getSubclientId(), exprop::kFileBLOBStorageArchiving, on, tran);
}

// ---- the Exchange database agent ----

int KMApplicationType::initProperties(void* tran)
{
    std::vector<kmobj::PropRow> rows;
    // Rows are fetched before the cache is cleared, so a failed read leaves the previous cache in
    // place.
    const int rc = kmobj::getAgentPropRows(m_clientId, m_appTypeId, rows, tran);
    if (rc != 0)
        return rc;
    clearPropCache();
    for (const kmobj::PropRow& row : rows)
        getPropertiesCallback(row.name.c_str(), static_cast<unsigned long long>(row.type), row.value.c_str(), 0);
    return 0;
}

int ApplicationTypeOsmineDB::getDAGExchVersion(unsigned long& version, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getAgentNumber(getClientId(), getAppTypeId(), exprop::kDAGExchVersion, value, tran);
    // version is assigned only on success. The 64-bit value is cast down to unsigned long.
    if (rc == 0)
        version = static_cast<unsigned long>(value);
    return rc;
}

int ApplicationTypeOsmineDB::isUseSnapshotWriter(bool& on, void* tran)
{
    // This and the next two agent switches pass getAgentFlag's result and code straight through.
    return kmobj::getAgentFlag(getClientId(), getAppTypeId(), exprop::kUseSnapshotWriter, on, tran);
}

int ApplicationTypeOsmineDB::isBackupFromReplica(bool& on, void* tran)
{
    return kmobj::getAgentFlag(getClientId(), getAppTypeId(), exprop::kBackupFromReplica, on, tran);
}

int ApplicationTypeOsmineDB::isContinueFromReplicaAfterFallover(bool& on, void* tran)
{
    return kmobj::getAgentFlag(getClientId(), getAppTypeId(), exprop::kContinueFromReplicaAfterFailover, on, tran);
}

// ---- clients ----

DAGMemberServerProperty::DAGMemberServerProperty(const char* name, unsigned int type, const char* value,
                                                 unsigned int number)
    : ApplProperty(name, type, value, number)
{
    // A null or non-numeric value counts as 0. Bit 0x1 means selected and 0x2 means Exchange
    // database installed, so "3" sets both and "2" only the second.
    const long bits = value ? std::strtol(value, nullptr, 10) : 0;
    m_selected = (bits & 0x1) != 0;
    m_exchDBInstalled = (bits & 0x2) != 0;
}

int ClientProperties::getProperties(PropertiesList& list, void* tran)
{
    std::vector<kmobj::PropRow> rows;
    // An empty name and time 0 read every current property of the client.
    const int rc = kmobj::getPropRows(PropOwner::Client, m_clientId, std::string(), rows, 0, tran);
    if (rc != 0)
        return rc;
    // The cache is cleared only after a successful read, so a failure keeps the previous
    // properties.
    clearPropCache();
    for (const kmobj::PropRow& row : rows) {
        const unsigned int type = static_cast<unsigned int>(row.type);
        // Rows of the DAG member server type are stored as DAGMemberServerProperty, carrying the
        // decoded bits. All other rows become plain cache entries.
        if (row.type == exprop::kDAGMemberServerType)
            updatePropCache(std::make_unique<DAGMemberServerProperty>(row.name.c_str(), type, row.value.c_str(), 0));
        else
            addToPropCache(row.name.c_str(), type, row.value.c_str(), 0);
    }
    // The base class's getProperties then works from the cache just rebuilt.
    return ApplProperties::getProperties(list, tran);
}

int KMClient::isDAGAssociatedClient(bool& associated, void* tran)
{
    // resolve must succeed before the flag is read. clientFlag then checks the client's existence
    // again.
    const int rc = resolve(tran);
    return rc != 0 ? rc : clientFlag(m_clientId, exprop::kDAGAssociatedClient, associated, tran);
}

ClientProperties* KMClient::getClientProperties(void* tran)
{
    // The object is built once, on first call, and shared afterwards. A failed resolve returns
    // null without caching anything, so a later call retries.
    if (!m_properties) {
        if (resolve(tran) != 0)
            return nullptr;
        // Only the object is created here; its properties are not loaded until getProperties is
        // called.
        m_properties = std::make_shared<ClientProperties>(m_clientId);
    }
    return m_properties.get();
}
