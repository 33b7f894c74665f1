#pragma once
// The network connectivity check between two machines of the configuration:
// whether the target's services answer, tried as a session from this
// machine (the central server, where the job manager runs) to the target's
// session port, bounded by the configured time-out.
#include <string>

// Platform types of the two ends of a check.
constexpr int KM_NETCHECK_CENTRAL_SERVER = 1;
constexpr int KM_NETCHECK_CLIENT = 2;
// The local configuration value ("Network\NetworkCheckTimeout", seconds)
// that bounds one check; 10 when unset.
constexpr const char* KM_NETCHECK_TIMEOUT = "NetworkCheckTimeout";
constexpr int KM_NETCHECK_DEFAULT_TIMEOUT = 10;

class CKMNetCheckAPI {
public:
    CKMNetCheckAPI() = default;

    // A client target (KM_NETCHECK_CLIENT) is named by its network host name
    // or the mangled form of it (KMClient::getNetworkHostnameMangled); the
    // session goes to that client's host on the port its host name carries
    // after '*', else its session port (kmdPort), else the configured one. A
    // target that names no client, or of another type, is taken as a host
    // name itself ("host" or "host*port"). The source only names the asking
    // side in the error text. flags, detail and context are the platform's:
    // detail (may be null) receives the error text. 0 when the session
    // opened; otherwise an errno value, or the database code of the lookup.
    int RunNetworkConnectivityCheck(const std::string& sourceHost, int sourcePlatformType,
                                    const std::string& targetHost, int targetPlatformType, int flags,
                                    std::string* detail, void* context);
    const std::string& getErrorString() const { return m_error; }

private:
    std::string m_error;
};
