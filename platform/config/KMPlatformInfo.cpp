/*
 * Reads local configuration values from global settings whose names join a key and a name with a
 * backslash, and keeps one process-wide focus string behind a mutex. Each reader builds the
 * setting name with kmpiSettingName, asks a fresh KMGlobalParam for it, and treats any non-zero
 * answer from get as an absent value. The host-name reader goes through getValue and then copies
 * the text into the caller's buffer.
 */
#include "platform/config/KMPlatformInfo.h"

#include "platform/settings/KMGlobalParam.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_focusLock;

std::string& focusText()
{
    static auto* focus = new std::string();  // outlives every static destructor
    return *focus;
}

} // namespace

// For example, ("CentralServer", "HostName") gives CentralServer\HostName; nothing is escaped, so
// a backslash inside key or name passes through as it is.
std::string kmpiSettingName(const std::string& key, const std::string& name) { return key + "\\" + name; }

std::string KMPI_Focus::getFocus()
{
    std::lock_guard<std::mutex> lock(g_focusLock);
    return focusText();
}

void KMPI_Focus::setFocus(const std::string& focus)
{
    std::lock_guard<std::mutex> lock(g_focusLock);
    focusText() = focus;
}

int KMPlatformInfo::getNumber(const char* key, const char* name, long* value)
{
    if (!key || !name || !value)
        return 0;
    long long v = 0;
    if (KMGlobalParam().get(kmpiSettingName(key, name), v) != 0)
        return 0;
    *value = static_cast<long>(v);
    return 1;
}

int KMPlatformInfo::getValue(const char* key, const char* name, std::string& value, void*)
{
    if (!key || !name)
        return 0;
    std::string v;
    if (KMGlobalParam().get(kmpiSettingName(key, name), v) != 0)
        return 0;
    value = v;
    return 1;
}

int KMPlatformInfo::getTarvexServerHostName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::string host;
    // A name of size characters or more is refused because the terminator needs one more byte.
    // With size 8, "server1" (7 characters) fits, while "server12" (8) does not.
    if (!getValue(KMPI_CENTRAL_SERVER_KEY, KMPI_HOST_NAME, host, nullptr) || host.empty() ||
        host.size() >= static_cast<size_t>(size))
        return 0;
    // This copies size() + 1 bytes so the terminator comes along; the check above keeps the copy
    // inside buffer.
    std::memcpy(buffer, host.c_str(), host.size() + 1);
    return 1;
}

int KMPlatformInfo::findTarvexServerHostName(char* buffer, int size) { return getTarvexServerHostName(buffer, size); }

long long KMPI_TarvexServer::getZorbitId()
{
    long long id = 0;
    if (KMGlobalParam().get(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), id) != 0)
        return 0;
    return id;
}
