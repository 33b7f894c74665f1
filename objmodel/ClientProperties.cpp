/*
 * Reads client properties keyed by PropOwner::Client and m_clientId through the kmobj property
 * calls, turning stored values into flags, text, numbers or id lists. getObjServerMemberServers
 * and ParseSPVersionInfo parse comma-separated text with strtoul and strtol.
 */
#include "objmodel/ClientProperties.h"

#include "objmodel/ConfigProps.h"
#include "platform/settings/KMGlobalParam.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

using kmobj::PropOwner;

int ClientProperties::isVirtualClient(bool& isVirtual, void* tran)
{
    return kmobj::getFlagProp(PropOwner::Client, m_clientId, kmobj::prop::kVirtualClient, isVirtual, tran);
}

bool ClientProperties::isRSAPubKeyPresent(void* tran)
{
    std::string key;
    // False both when the read fails, including a missing property, and when the key is stored as
    // an empty string.
    return kmobj::getProp(PropOwner::Client, m_clientId, kmobj::prop::kRSAPublicKey, key, tran) == 0 && !key.empty();
}

int ClientProperties::getVersionInfo(std::string& text, void* tran)
{
    return kmobj::getProp(PropOwner::Client, m_clientId, kmobj::prop::kVersionInfo, text, tran);
}

int ClientProperties::getObjServerMemberServers(std::list<unsigned long>& servers, void* tran)
{
    std::string list;
    const int rc = kmobj::getProp(PropOwner::Client, m_clientId, kmobj::prop::kObjServerMemberServers, list, tran);
    // A missing property is an empty list, not an error.
    if (rc == KM_PROP_NOT_FOUND)
        return 0;
    if (rc != 0)
        return rc;
    // Whole numbers between commas; anything else in the list is skipped.
    const char* p = list.c_str();
    while (*p) {
        // Skips commas and whitespace before each entry.
        while (*p == ',' || std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            break;
        errno = 0;
        char* end = nullptr;
        const unsigned long id = std::strtoul(p, &end, 10);
        // A number counts only if its digits end at a comma, whitespace or the end; for example,
        // "3, 7x, 12" yields 3 and 12.
        if (end != p && errno == 0 && (*end == ',' || *end == '\0' || std::isspace(static_cast<unsigned char>(*end))))
            servers.push_back(id);
        // When nothing parsed, p moves one character on so the loop always advances; the rest of a
        // rejected token is then skipped up to the next comma.
        p = end != p ? end : p + 1;
        while (*p && *p != ',')
            ++p;
    }
    return 0;
}

int ClientProperties::isUserCentricClient(bool& userCentric, void* tran)
{
    return kmobj::getFlagProp(PropOwner::Client, m_clientId, kmobj::prop::kUserCentricClient, userCentric, tran);
}

int ClientProperties::getUserCentricClientAssociation(unsigned long& clientId, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Client, m_clientId, kmobj::prop::kUserCentricAssociation, value, tran);
    // clientId is written only when the read returns 0.
    if (rc == 0)
        clientId = static_cast<unsigned long>(value);
    return rc;
}

int ParseSPVersionInfo(const std::string& text, int& first, int& second)
{
    // Both outputs are zeroed first, so on failure after the first number, first keeps it; for
    // example, "16;" leaves 16 and 0 and returns 1.
    first = 0;
    second = 0;
    const char* p = text.c_str();
    char* end = nullptr;
    const long a = std::strtol(p, &end, 10);
    if (end == p)
        return 1;
    first = static_cast<int>(a);
    p = end;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p != ',')
        return 1;
    ++p;
    // strtol skips whitespace after the comma, and anything after the second number is ignored;
    // for example, "16, 3 beta" gives 16 and 3 and returns 0.
    const long b = std::strtol(p, &end, 10);
    if (end == p)
        return 1;
    second = static_cast<int>(b);
    return 0;
}
