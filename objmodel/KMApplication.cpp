/*
 * KMApplication names an application in one of two ways: by a "zorbit:app" text parsed into two
 * ids, or by its names, where the client name is required. setNumerics records the numeric ids
 * separately. On bad input, every init form returns false before assigning any member. The
 * five-name init forwards to the six-name one with no instance name.
 */
#include "objmodel/KMApplication.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A whole int filling text up to stop (a character that is not a digit ends it).
bool wholeInt(const char* text, char stop, const char** end, int& value)
{
    // errno is cleared so that an overflow (ERANGE) reported by this strtol call is caught.
    errno = 0;
    char* after = nullptr;
    const long v = std::strtol(text, &after, 10);
    // Rejects text with no digits, a wrong end character, overflow or a value outside int range.
    // "12:34" parses 12 up to ':' and then 34 up to the end; "12:" fails on the second part.
    if (after == text || *after != stop || errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    *end = after;
    value = static_cast<int>(v);
    return true;
}

// A null name is stored as an empty string.
std::string orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

bool KMApplication::init(const char* appNumber)
{
    if (!appNumber)
        return false;
    const char* end = nullptr;
    int zorbit = 0;
    int app = 0;
    // The second parse starts just past the colon, and it runs only if the first parse succeeded
    // and set end.
    if (!wholeInt(appNumber, ':', &end, zorbit) || !wholeInt(end + 1, '\0', &end, app))
        return false;
    m_number = appNumber;
    m_zorbitId = zorbit;
    m_appId = app;
    return true;
}

bool KMApplication::init(const char* zorbitName, const char* clientName, KMAppType appType, const char* instanceName,
                         const char* subclientName, const char* backupSetName)
{
    // The client name must be non-null and non-empty. The other names may be null and become
    // empty.
    if (!clientName || !*clientName)
        return false;
    m_zorbitName = orEmpty(zorbitName);
    m_clientName = clientName;
    m_appType = appType;
    m_instanceName = orEmpty(instanceName);
    m_subclientName = orEmpty(subclientName);
    m_backupSetName = orEmpty(backupSetName);
    return true;
}

bool KMApplication::init(const char* zorbitName, const char* clientName, KMAppType appType, const char* subclientName,
                         const char* backupSetName)
{
    return init(zorbitName, clientName, appType, nullptr, subclientName, backupSetName);
}

void KMApplication::setNumerics(int clientId, int subclientId, int backupSetId)
{
    m_clientId = clientId;
    m_subclientId = subclientId;
    m_backupSetId = backupSetId;
}

void KMApplication::setNumerics(int clientId, int instanceId, int subclientId, int backupSetId)
{
    // The instance id is stored after the three shared ids are set by the three-id overload.
    setNumerics(clientId, subclientId, backupSetId);
    m_instanceId = instanceId;
}
