// The network connectivity check: a session to the target's session port
// within the configured time-out, opened and closed again.
#include "objmodel/KMNetCheck.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_Client.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/KMClient.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/net/KmNetwork.h"

#include <cerrno>

namespace {

struct Target {
    std::string host;        // may carry "*port"
    unsigned short port = 0; // the client's session port, 0 when none
};

bool mangledShape(const std::string& text)
{
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (!plain)
            return false;
    }
    return !text.empty();
}

Target fromRow(const APP_Client_t& row)
{
    Target t;
    t.host = row.net_hostname;
    if (row.kmdPort > 0 && row.kmdPort <= 65535)
        t.port = static_cast<unsigned short>(row.kmdPort);
    return t;
}

// The configured client the text names: its host name as written, else the
// mangled form of it. 0 with target set, 100 when none, else the code.
int findClient(const std::string& text, Target& target)
{
    APP_Client exact(nullptr);
    exact.setWhere("net_hostname = '%s'", kmdb::escapeSqlText(text).c_str());
    exact.setOrderBy("id");
    int rc = kmobj::readOneRow(exact);
    if (rc == 0)
        target = fromRow(*exact.getDataPtr());
    if (rc != DB_NO_DATA || !mangledShape(text))
        return rc;
    // Mangling turns every other character into '_', which LIKE matches
    // with any one character: the candidates, then the exact test.
    APP_Client candidates(nullptr);
    candidates.setIsolationType(4);
    candidates.setWhere("net_hostname LIKE '%s'", text.c_str());
    candidates.setOrderBy("id");
    return kmdb::forEachRow(candidates, [&](const APP_Client_t& row) {
        std::string mangled;
        KMClient client(static_cast<unsigned long>(row.id));
        if (client.getNetworkHostnameMangled(mangled, nullptr) != 0 || mangled != text)
            return true;
        target = fromRow(row);
        return false;
    });
}

int timeoutSeconds()
{
    long value = 0;
    KMPlatformInfo info;
    if (info.getNumber(KM_NETWORK_KEY, KM_NETCHECK_TIMEOUT, &value) && value > 0 && value <= 3600)
        return static_cast<int>(value);
    return KM_NETCHECK_DEFAULT_TIMEOUT;
}

}  // namespace

int CKMNetCheckAPI::RunNetworkConnectivityCheck(const std::string& sourceHost, int, const std::string& targetHost,
                                                int targetPlatformType, int, std::string* detail, void*)
{
    m_error.clear();
    Target target;
    target.host = targetHost;
    if (targetPlatformType == KM_NETCHECK_CLIENT && !targetHost.empty()) {
        const int rc = findClient(targetHost, target);
        if (rc != 0 && rc != DB_NO_DATA) {
            m_error = "Cannot look up the client of " + targetHost + ": " + DBtable::getErrorStr(rc);
            if (detail)
                *detail = m_error;
            return rc;
        }
    }
    CKmNetwork network;
    CSessionPort port(0, 0);
    std::string host;
    if (network.DemangleHostNameToComps(target.host, host, port) != 0) {
        m_error = "No host to check";
        if (detail)
            *detail = m_error;
        return EINVAL;
    }
    if (port.getPort() == 0)
        port.setPorts(target.port, 0);
    bool timedOut = false;
    const int rc = network.Attach_RemotePort(host, port, sourceHost, timeoutSeconds(), timedOut);
    if (rc != 0) {
        m_error = network.getErrorString();
        if (detail)
            *detail = m_error;
        return rc;
    }
    network.Disconnect(0);
    return 0;
}
