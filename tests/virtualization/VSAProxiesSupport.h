#pragma once
// One configuration for the virtual-server proxy lookups (local zorbit 2,
// both binding modes):
//
//   clients     300 vsa-pseudo (the virtual-server pseudo-client; central
//               server recorded as "cs.corp"), proxies 4, 5, 6 and the FBR
//               media agent 9 (hosts proxyN.corp until a test points them at
//               the loopback address), 40 child-vm (the child's client)
//   systems     1 Windows, 2 and 3 Linux, 4 AIX (simOperatingSystem)
//   agents      106 virtual server, 90, 60, 33 file system, 29 another agent
//   subclients  3001 vsa 300/106 (instance 500, set 600), 3002 proxied 300/90,
//               3003 proxied 300/60, 3004 fs-multi 4/33 (members 5, 6),
//               3005 other 300/29 (members 6, 4), 3006 fs-none 4/33 (no
//               member, node limit 3), 3010 child 40/106
//   instance    500 "vsa-instance"; backup set 600
#include "support/ConfigFixture.h"
#include "support/LocalZorbitFixture.h"

#include "objmodel/AgentPropNames.h"
#include "objmodel/ProxyPropNames.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace vsp {

constexpr int kPseudo = 300, kP4 = 4, kP5 = 5, kP6 = 6, kFbr9 = 9, kChildClient = 40;
constexpr int kVsaAgent = 106, kFsAgent = 33, kOtherAgent = 29;
constexpr int kVsaSc = 3001, kProxied90Sc = 3002, kProxied60Sc = 3003, kMultiSc = 3004, kOtherSc = 3005;
constexpr int kNoNodeSc = 3006, kChildSc = 3010;
constexpr int kInstance = 500, kBackupSet = 600;
constexpr int kWindows = 1, kLinux = 2, kLinux2 = 3, kAix = 4;

inline std::string n(long long v) { return std::to_string(v); }

inline void client(int id, const std::string& name, int os = 0)
{
    cfg::ClientRow c;
    c.id = id;
    c.name = name;
    c.host = name + ".corp";
    cfg::addClient(c);
    cfg::sql("UPDATE APP_Client SET simOperatingSystemId = " + n(os) + ", txHostName = 'cs.corp' WHERE id = " + n(id));
}

// Points a client at a port of the loopback address, carried in its host
// name ("127.0.0.1*port"), so that each client's mangled name is its own.
inline void reachAt(int clientId, int port)
{
    cfg::sql("UPDATE APP_Client SET net_hostname = '127.0.0.1*" + n(port) + "' WHERE id = " + n(clientId));
}

// The mangled form of such a host name.
inline std::string mangledAt(int port) { return "127_0_0_1_" + n(port); }

inline void operatingSystem(int clientId, int os)
{
    cfg::sql("UPDATE APP_Client SET simOperatingSystemId = " + n(os) + " WHERE id = " + n(clientId));
}

// A subclient property row valid from created until modified (0: current).
inline void subclientPropSpan(int subclientId, const std::string& name, const std::string& value, long long created,
                              long long modified)
{
    cfg::sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
             n(subclientId) + ", " + cfg::q(name) + ", 7, " + cfg::q(value) + ", " + n(created) + ", " + n(modified) +
             ")");
}

// A member server of a subclient (entity 7), an instance (5) or a job.
inline void member(int entityType, long long entityId, int clientId)
{
    cfg::sql("INSERT INTO APP_VSMemberServer (entityType, entityId, clientId) VALUES (" + n(entityType) + ", " +
             n(entityId) + ", " + n(clientId) + ")");
}

inline void jobMember(long long jobId, int clientId)
{
    cfg::sql("INSERT INTO JMVSMemberServer (jobId, clientId) VALUES (" + n(jobId) + ", " + n(clientId) + ")");
}

inline void servicePack(int clientId, const std::string& text) { cfg::setClientProp(clientId, "Service Pack", text); }

// A job's master row and the member server it recorded (option 39).
inline void recordedMember(long long jobId, long long clientId)
{
    addMasterRow(static_cast<int>(jobId));
    cfg::sql("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
             "attributeValue) VALUES (" + n(jobId) + ", 2, 39, 'Member Server', " + n(clientId) + ", NULL)");
}

inline void seed()
{
    cfg::sql("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'vsp-zorbit')");
    cfg::sql("INSERT INTO simOperatingSystem (id, name, osFamily) VALUES (1, 'Windows Server 2019', 'Windows'), "
             "(2, 'Red Hat Enterprise Linux 8', 'Linux'), (3, 'Ubuntu 22.04', 'Linux'), (4, 'AIX 7.2', 'AIX')");
    client(kPseudo, "vsa-pseudo");
    client(kP4, "proxy4");
    client(kP5, "proxy5");
    client(kP6, "proxy6");
    client(kFbr9, "fbr-ma9");
    client(kChildClient, "child-vm");
    cfg::sql("INSERT OR IGNORE INTO App_ovuType (type, isCWEjobValid, name) VALUES (106, 0, 'Virtual Server'), "
             "(90, 0, 'Proxied 90'), (60, 0, 'Proxied 60'), (33, 1, 'Windows File System'), (29, 1, 'Other')");
    cfg::addInstance(kInstance, "vsa-instance");
    cfg::addBackupSet(kBackupSet, "defaultBackupSet");
    cfg::addSubclient(kVsaSc, kPseudo, kVsaAgent, kInstance, kBackupSet, "vsa");
    cfg::addSubclient(kProxied90Sc, kPseudo, 90, kInstance, kBackupSet, "proxied90");
    cfg::addSubclient(kProxied60Sc, kPseudo, 60, kInstance, kBackupSet, "proxied60");
    cfg::addSubclient(kMultiSc, kP4, kFsAgent, kInstance, kBackupSet, "fs-multi");
    cfg::addSubclient(kOtherSc, kPseudo, kOtherAgent, kInstance, kBackupSet, "other");
    cfg::addSubclient(kNoNodeSc, kP4, kFsAgent, kInstance, kBackupSet, "fs-none");
    cfg::addSubclient(kChildSc, kChildClient, kVsaAgent, kInstance, kBackupSet, "child");
    cfg::sql("INSERT INTO APP_MultiNodeFSNode (subclientId, clientId) VALUES (3004, 5), (3004, 6), (3005, 6), "
             "(3005, 4)");
    cfg::sql("INSERT INTO APP_MultiNodeFSConfig (subclientId, configValue, nodeLimit) VALUES (3006, 0, 3)");
}

// A listening socket on the loopback address, and a port on which nothing
// listens (bound, then closed), for the connectivity check.
class Loopback {
public:
    Loopback()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_fd, 16) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~Loopback()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;
    int port() const { return m_port; }

    static int closedPort()
    {
        Loopback bound;
        const int port = bound.port();
        return port;  // the socket closes with bound
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace vsp

class VSAProxiesTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(vsp::seed());
    }
    JMAppMgr app;
};
