#pragma once
// Sessions to the machines of the configuration: whether a client can be
// reached right now. A session is a TCP connection to the client's host on
// its session port, opened within a time-out and closed again; nothing is
// sent over it.
#include <string>

// The local configuration value (KMPlatformInfo, "Network\SessionPort") that
// holds the port clients listen on when a name carries none; 8400 when unset.
constexpr const char* KM_NETWORK_KEY = "Network";
constexpr const char* KM_SESSION_PORT = "SessionPort";
constexpr unsigned short KM_DEFAULT_SESSION_PORT = 8400;

// The ports of a session: the session port and the alternate one; 0 means
// "not given".
class CSessionPort {
public:
    CSessionPort(unsigned short port, unsigned short altPort) : m_port(port), m_altPort(altPort) {}
    unsigned short getPort() const { return m_port; }
    unsigned short getAltPort() const { return m_altPort; }
    void setPorts(unsigned short port, unsigned short altPort)
    {
        m_port = port;
        m_altPort = altPort;
    }

private:
    unsigned short m_port;
    unsigned short m_altPort;
};

class CKmNetwork {
public:
    CKmNetwork() = default;
    ~CKmNetwork();
    CKmNetwork(const CKmNetwork&) = delete;
    CKmNetwork& operator=(const CKmNetwork&) = delete;

    // A host name as the configuration mangles it may carry its ports after
    // '*' ("host*8400*8401"); host receives the name part, port the ports
    // found (0 for those missing). 0, or 1 for an empty name.
    int DemangleHostNameToComps(const std::string& mangled, std::string& host, CSessionPort& port);

    // Opens a session to host on the port (0: the configured session port),
    // naming localName as the side that asks. timeoutSeconds bounds name
    // lookup and connect together. 0 when open; otherwise an errno value with
    // getErrorString saying why, and timedOut set when the time ran out.
    int Attach_RemotePort(const std::string& host, const CSessionPort& port, const std::string& localName,
                          int timeoutSeconds, bool& timedOut);
    // Closes the session; 0 also when none is open.
    int Disconnect(int timeoutSeconds);

    bool isAttached() const { return m_fd >= 0; }
    const std::string& getErrorString() const { return m_error; }

    // The configured session port.
    static unsigned short sessionPort();

private:
    int m_fd = -1;
    std::string m_error;
};

// The connect text of a server: its host name with both ports,
// "host*kmdPort*evmgrcPort", which DemangleHostNameToComps reads back. The
// client name names the server to the caller only and is not part of it.
std::string MangleHostName(const std::string& hostName, const std::string& clientName, int kmdPort, int evmgrcPort);
