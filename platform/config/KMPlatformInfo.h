#pragma once
// The local configuration of this installation: the central server's host
// name, the local zorbit's id, and other values found by a key and a name.
// Each value is a global setting, a row of KMGlobalParam named
// "<key>\<name>" (e.g. "EventManager\ContinueAfterDBupdateFail"); the host or
// its installer writes them. One database serves one installation, so a
// focus names the installation and selects nothing further.
#include <string>

// Where the central server's values live.
constexpr const char* KMPI_CENTRAL_SERVER_KEY = "CentralServer";
constexpr const char* KMPI_HOST_NAME = "HostName";
constexpr const char* KMPI_ZORBIT_ID = "ZorbitId";

// The name of the setting that holds a local configuration value.
std::string kmpiSettingName(const std::string& key, const std::string& name);

// The focus of this process: the installation it works for ("" until set).
class KMPI_Focus {
public:
    static std::string getFocus();
    static void setFocus(const std::string& focus);
};

// Base of the local-configuration readers: the focus they read for.
class KMPI_PlatformBase {
public:
    void setFocus(const std::string& focus) { m_focus = focus; }
    const std::string& focus() const { return m_focus; }

protected:
    std::string m_focus;
};

class KMPlatformInfo : public KMPI_PlatformBase {
public:
    // Non-zero when the value exists and is a whole number; *value is
    // written only then.
    int getNumber(const char* key, const char* name, long* value);
    // Non-zero when the value exists; value is written only then.
    int getValue(const char* key, const char* name, std::string& value, void* tran);
    // Non-zero when the central server's host name, with its terminator,
    // was written into buffer; a name that does not fit is not written.
    int getTarvexServerHostName(char* buffer, int size);
    int findTarvexServerHostName(char* buffer, int size);
};

// The central server's own configuration.
class KMPI_TarvexServer : public KMPI_PlatformBase {
public:
    // The local zorbit's id; 0 when it is not configured or not readable.
    long long getZorbitId();
};
