// A client's names by its id, ids by names and host names, and the lists of
// clients and client groups.
#include "jobmanager/JMAppMgr.h"

#include "Db/Tbl/APP_Client.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/log/EvDebug.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMClientGroup.h"
#include "platform/strings/KmString.h"

namespace {

constexpr int kRelease10 = 15;
constexpr int kListAll = 22;
constexpr int kGroupListMode = 4;

}  // namespace

// hostName chooses the network host name; otherwise the short name. Compare getKMClientName, whose
// non-host branch returns the full name instead.
bool JMAppMgr::getClientName(unsigned long clientId, std::string& name, bool hostName)
{
    KMClient client(clientId);
    return (hostName ? client.getNetworkHostname(name, nullptr) : client.getShortName(name, nullptr)) == 0;
}

bool JMAppMgr::getKMClientName(unsigned long clientId, std::string& name, bool hostName)
{
    KMClient client(clientId);
    return (hostName ? client.getNetworkHostname(name, nullptr) : client.getName(name, nullptr)) == 0;
}

// A null buffer, a zero size or a failed lookup each return false and leave the buffer unchanged.
// Otherwise kmstrcpy writes at most bufferSize bytes.
bool JMAppMgr::getKMClientName(unsigned long clientId, char* name, bool hostName, size_t bufferSize)
{
    std::string text;
    if (!name || bufferSize == 0 || !getKMClientName(clientId, text, hostName))
        return false;
    kmstrcpy(name, text.c_str(), bufferSize);
    return true;
}

bool JMAppMgr::getClientDisplayName(unsigned long clientId, std::string& name)
{
    return KMClient(clientId).getDisplayName(name, nullptr) == 0;
}

// Only the lookup decides the result. The three getters that follow have their codes ignored, so a
// field they fail to fill keeps whatever the caller put in it.
bool JMAppMgr::getClientNamesFromID(const unsigned long& clientId, ClientNames& names)
{
    KMClient client(clientId);
    const int rc = client.lookup(nullptr);
    if (rc != 0) {
        m_event.Debug("AppManager",
                      "JMAppMgr::getClientNamesFromID : KMClient lookup failed with errorCode [%d] for client ID [%ld].",
                      rc, static_cast<long>(clientId));
        return false;
    }
    client.getShortName(names.shortName, nullptr);
    client.getNetworkHostname(names.hostName, nullptr);
    client.getNetworkHostnameMangled(names.mangledHostName, nullptr);
    return true;
}

// Reports no error. The short name is read into a local that is then thrown away, and only the
// mangled host name reaches the caller.
void JMAppMgr::getMangledMachineNameFromClientID(const unsigned long& clientId, std::string& mangled)
{
    KMClient client(clientId);
    std::string dropped;
    client.getShortName(dropped, nullptr);
    client.getNetworkHostnameMangled(mangled, nullptr);
}

// A null clientId is allowed: the id is then written to a local, and only the boolean result
// reaches the caller. Otherwise *clientId is zeroed first, so a failed lookup leaves 0 there.
bool JMAppMgr::getClientID(const char* name, unsigned long* clientId, bool longName)
{
    KMClient client(name, longName, 0);
    unsigned long id = 0;
    if (clientId)
        *clientId = 0;
    const int rc = client.getClientId(clientId ? *clientId : id, nullptr);
    return rc == 0;
}

bool JMAppMgr::getClientIDForShortName(const char* shortName, unsigned long& clientId)
{
    return KMClient(shortName, false, 0).getClientId(clientId, nullptr) == 0;
}

// Empty input clears shortName and returns false. A failed lookup returns false but copies the
// long name into shortName, so callers always get usable text. For example, an unknown
// "hostA.example" yields shortName "hostA.example" and false.
bool JMAppMgr::getShortNameFromLongName(const std::string& longName, std::string& shortName)
{
    if (longName.empty()) {
        shortName.clear();
        return false;
    }
    KMClient client(longName, true, 0);
    if (client.getShortName(shortName, nullptr) == 0)
        return true;
    shortName = longName;
    return false;
}

// A null pointer is handled like the empty string: shortName is cleared and false comes back.
bool JMAppMgr::getShortNameFromLongName(const char* longName, std::string& shortName)
{
    if (!longName) {
        shortName.clear();
        return false;
    }
    return getShortNameFromLongName(std::string(longName), shortName);
}

// Follows the same rules as getShortNameFromLongName: empty input clears the output, and a failed
// lookup falls back to the long name with a false result.
bool JMAppMgr::getClientDisplayNameFromLongName(const std::string& longName, std::string& displayName)
{
    if (longName.empty()) {
        displayName.clear();
        return false;
    }
    KMClient client(longName, true, 0);
    if (client.getDisplayName(displayName, nullptr) == 0)
        return true;
    displayName = longName;
    return false;
}

bool JMAppMgr::getClientIdFromLongName(const std::string& longName, unsigned long& clientId)
{
    if (longName.empty())
        return false;
    return KMClient(longName, true, 0).getClientId(clientId, nullptr) == 0;
}

// On a failed mangled-name read, the long name itself is returned, so mangled is never left unset
// by a failure. Null char* input reaches here as an empty string.
void JMAppMgr::getMangledMachineName(std::string longName, std::string& mangled)
{
    KMClient client(longName, true, 0);
    std::string dropped;
    client.getShortName(dropped, nullptr);
    if (client.getNetworkHostnameMangled(mangled, nullptr) != 0)
        mangled = longName;
}

void JMAppMgr::getMangledMachineName(const char* longName, std::string& mangled)
{
    getMangledMachineName(std::string(longName ? longName : ""), mangled);
}

// No fallback here, unlike getMangledMachineName: if the mangled read fails, mangled holds
// whatever the getter left in it.
void JMAppMgr::getMangledMachineNameFromShortName(std::string shortName, std::string& mangled)
{
    KMClient client(shortName.c_str(), false, 0);
    std::string dropped;
    client.getNetworkHostname(dropped, nullptr);
    client.getNetworkHostnameMangled(mangled, nullptr);
}

// lookup must succeed before getName is tried; && stops at the first failure.
bool JMAppMgr::getClientNameFromHost(const char* hostName, std::string& name)
{
    KMClient client(hostName, true, 0);
    return client.lookup(nullptr) == 0 && client.getName(name, nullptr) == 0;
}

bool JMAppMgr::getClientNameFromHostOrClient(const char* text, std::string& name)
{
    if (!text)
        return false;
    // The name type is passed as the bare value 2, which this code does not name.
    KMClient client(std::string(text), static_cast<KMNameType>(2), 0, nullptr);
    return client.lookup(nullptr) == 0 && client.getName(name, nullptr) == 0;
}

bool JMAppMgr::getClientNameFromHostNameForOlderClients(std::string hostName, std::string& name,
                                                         unsigned long* clientId, bool quiet)
{
    APP_Client client(nullptr);
    // The host name comes from the client's registration: quoted, never pasted.
    client.setWhere("net_hostname = '%s'", kmdb::escapeSqlText(hostName).c_str());
    const int rc = getOneRow(&client, false, -1, 0);
    if (rc != 0) {
        m_event.Debug("AppManager",
                      "JMAppMgr::getClientNameFromHostNameForOlderClients : Failed to get Client Short Name for old "
                      "client with hostname [%s]. ErrorCode [%d] [%s]",
                      hostName.c_str(), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The id is narrowed through unsigned int, so only its low 32 bits reach the caller.
    const APP_Client_t& row = *client.getDataPtr();
    name = row.name;
    if (clientId)
        *clientId = static_cast<unsigned long>(static_cast<unsigned int>(row.id));
    // The warning about a client at release kRelease10 sending the old message is suppressed when
    // quiet is set. The lookup result is unchanged either way.
    if (!quiet && row.releaseId == kRelease10)
        m_event.Debug("AppManager",
                      "JMAppMgr::getClientNameFromHostNameForOlderClients WARNING : 10.0 client with hostname [%s] "
                      "sent old registration mesage.",
                      hostName.c_str());
    return true;
}

// With either port non-zero, all three columns must match. With both ports zero, only the host
// name is matched, and getOneRow gets true as its second argument. Any failure returns 0, so 0
// doubles as "not found".
int JMAppMgr::getClientIdFromHostNameAndPorts(const std::string& hostName, int kmdPort, int evmgrcPort)
{
    APP_Client client(nullptr);
    const std::string host = kmdb::escapeSqlText(hostName);
    int rc;
    if (kmdPort != 0 || evmgrcPort != 0) {
        client.setWhere("net_hostname = '%s' AND kmdPort = %d AND evmgrcPort = %d", host.c_str(), kmdPort,
                        evmgrcPort);
        rc = getOneRow(&client, false, -1, 0);
    } else {
        client.setWhere("net_hostname = '%s'", host.c_str());
        rc = getOneRow(&client, true, -1, 0);
    }
    return rc == 0 ? client.getDataPtr()->id : 0;
}

bool JMAppMgr::getAllClients(std::list<unsigned long>& ids, std::list<std::string>& names, bool flag)
{
    // The flag switches the list mode from 0 to kListAll. The client list is taken for the default
    // zorbit id, not for a passed-in one.
    return ClientApplicationList().getClientList(ids, names, static_cast<unsigned long>(getDefaultZorbitID()), nullptr,
                                                 flag ? kListAll : 0) == 0;
}

bool JMAppMgr::getClientsForGroup(unsigned long clientGroupId, unsigned long zorbitId, std::list<unsigned long>& ids,
                                  std::list<std::string>& names, bool flag)
{
    return ClientApplicationList().getClientList(ids, names, clientGroupId, zorbitId, nullptr, flag ? kListAll : 0) ==
           0;
}

bool JMAppMgr::getClientGroupsForClient(unsigned long clientId, unsigned long zorbitId, std::list<unsigned long>& ids,
                                        std::list<std::string>& names)
{
    // The group list always uses mode kGroupListMode; the caller cannot choose it.
    return ClientApplicationList().getClientGroupList(ids, names, clientId, zorbitId, nullptr, kGroupListMode) == 0;
}

bool JMAppMgr::getClientGroupName(unsigned long groupId, std::string& name, DBtran* tran)
{
    return KMClientGroup(groupId).getName(name, tran) == 0;
}
