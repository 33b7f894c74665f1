// A client known by a name of either kind or within a zorbit: whether it
// exists, its id, its display name and the mangled form of its host name.
#include "objmodel/KMClient.h"

#include "Db/Tbl/APP_Client.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/KMZorbit.h"

#include <cctype>

namespace {

// Reads the client's row by id into client and returns what kmobj::readOneRow returns, so 100
// means no client has that id.
int readRow(unsigned long clientId, APP_Client& client)
{
    client.setWhere("id = %d", static_cast<int>(clientId));
    return kmobj::readOneRow(client);
}

}  // namespace

// Only name type 2 sets m_eitherName. Any other type looks the name up as a client name, because
// m_longName is false. The number and the last pointer are not used.
KMClient::KMClient(const std::string& name, KMNameType type, unsigned long, void*)
    : m_clientId(0), m_name(name), m_byName(true), m_longName(false), m_eitherName(static_cast<int>(type) == 2)
{
}

// Only the zorbit's name is kept. resolve looks up its id on each search, so an unknown zorbit
// shows up only then, as that lookup's code.
KMClient::KMClient(const KMZorbit& zorbit, const char* name, bool longName, int)
    : m_clientId(0), m_name(name ? name : ""), m_byName(true), m_longName(longName), m_inZorbit(true),
      m_zorbitName(zorbit.getName())
{
}

int KMClient::lookup(void* tran)
{
    // By name, resolve both finds the client and proves it exists. Once it has found the client it
    // clears m_byName, so later calls read by id.
    if (m_byName)
        return resolve(tran);
    APP_Client client(kmobj::asTran(tran));
    return readRow(m_clientId, client);
}

int KMClient::getClientId(unsigned long& clientId, void* tran)
{
    const int rc = lookup(tran);
    if (rc == 0)
        clientId = m_clientId;
    return rc;
}

int KMClient::getDisplayName(std::string& name, void* tran)
{
    // resolve answers 0 at once for a client known by id, so this getter serves both kinds of
    // object.
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    rc = readRow(m_clientId, client);
    if (rc == 0)
        name = client.getDataPtr()->displayName;
    return rc;
}

int KMClient::getNetworkHostnameMangled(std::string& name, void* tran)
{
    std::string host;
    const int rc = getNetworkHostname(host, tran);
    if (rc != 0)
        return rc;
    // Example: "Web.Srv-01" becomes "web_srv-01". The unsigned char cast keeps isalnum and tolower
    // defined for bytes above 127.
    for (char& c : host) {
        const unsigned char u = static_cast<unsigned char>(c);
        c = std::isalnum(u) || c == '-' ? static_cast<char>(std::tolower(u)) : '_';
    }
    // name is assigned only after the host name was read, so on failure it stays unchanged.
    name = host;
    return 0;
}
