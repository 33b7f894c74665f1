// Application numbers ("zorbit:application") and the application records
// filled from them, from ids and from names.
#include "jobmanager/JMAppMgr.h"

#include "platform/db/DBtable.h"
#include "objmodel/Adapters.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMZorbit.h"
#include "platform/strings/KmString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

// Agent types whose instance is resolved by name; every other one has
// instance 1.
constexpr int kInstanceAwareTypes[] = {2,  3,  4,  5,  6,  7,  8,  9,  14,  15,  16,  22,  23,  27,  31,  32,  35, 37,
                                       44, 45, 51, 52, 53, 54, 55, 56, 57, 58,  59,  60,  61,  62,  64,  67,  68, 69,
                                       70, 77, 79, 80, 81, 82, 90, 103, 104, 106, 124, 125, 126, 128, 131, 134, 135};
// Instance used for every type outside the table; the name of an instance is then ignored.
constexpr unsigned long kDefaultInstanceId = 1;

// Linear search of the table.
bool isInstanceAware(int appType)
{
    return std::find(std::begin(kInstanceAwareTypes), std::end(kInstanceAwareTypes), appType) !=
           std::end(kInstanceAwareTypes);
}

// atoi's reading, without its undefined overflow.
int toInt(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

}  // namespace

// The whole text is copied before parsing, so it is kept even when parsing fails. Example:
// "5:1234" gives zorbitId 5 and appId 1234; "::7" sets zorbitId 7 but returns false because no
// colon follows; "5:" also returns false.
bool MyAppNumberClass::init(const char* appNumber)
{
    // Text that does not fit with its terminator is refused before anything is written.
    if (!appNumber || std::strlen(appNumber) >= sizeof text)
        return false;
    kmstrcpy(text, appNumber, sizeof text);
    char work[sizeof text];
    kmstrcpy(work, appNumber, sizeof work);
    const char* first = work;
    // Leading colons are skipped, so an input made only of colons is refused.
    while (*first == ':')
        ++first;
    if (*first == '\0')
        return false;
    char* colon = std::strchr(const_cast<char*>(first), ':');
    if (colon)
        *colon = '\0';
    zorbitId = toInt(first);
    if (!colon || colon[1] == '\0')
        return false;
    appId = toInt(colon + 1);
    return true;
}

bool JMAppMgr::getAppNumber(unsigned long zorbitId, unsigned long clientId, unsigned long appType,
                            unsigned long instanceId, unsigned long backupSetId, unsigned long subclientId, char* out,
                            size_t bufferSize)
{
    // The six ids are resolved into one application; null output or a failed load returns false.
    ApplicationId app(zorbitId, clientId, appType, instanceId, backupSetId, subclientId);
    if (!out || app.getApplicationId(nullptr) != 0)
        return false;
    const std::string number = app.toString(nullptr);
    // The number must fit with its terminator, otherwise nothing is copied.
    if (number.size() >= bufferSize)
        return false;
    kmstrcpy(out, number.c_str(), bufferSize);
    return true;
}

bool JMAppMgr::fillAppID(long long jobId, KMApplication& app, int appId)
{
    // Both ids must fit the 16-byte number; a longer one is refused.
    char number[16];
    char whole[32];
    std::snprintf(whole, sizeof whole, "%d:%d", getDefaultZorbitID(), appId);
    bool ok = std::strlen(whole) < sizeof number;
    if (ok) {
        kmstrcpy(number, whole, sizeof number);
        NWApplication request = {};
        request.appNumber = number;
        request.byNumber = 1;
        // Goes through the by-number path of fillAppDetails.
        ok = fillAppDetails(app, &request);
    }
    if (!ok)
        m_event.DebugJob("Servant   ", jobId, "Failed to get KMApplicationID details from appID [%s].", whole);
    return ok;
}

// byNames resolves names to ids and builds the number; otherwise byNumber with a number fills app
// by symbols; with neither set it returns true and app is left untouched.
bool JMAppMgr::fillAppDetails(KMApplication& app, NWApplication* request)
{
    if (!request)
        return false;
    if (request->byNames) {
        KMZorbit zorbit(request->zorbitName);
        KMClient client(zorbit, request->clientName, false, 0);
        unsigned long zorbitId = 0;
        unsigned long clientId = 0;
        if (zorbit.getZorbitId(zorbitId, nullptr) != 0 || client.getClientId(clientId, nullptr) != 0)
            return false;
        const KMAppType appType = static_cast<KMAppType>(request->appType);
        const unsigned long type = static_cast<unsigned long>(request->appType);
        unsigned long instanceId = kDefaultInstanceId;
        // Instance-aware types look up the instance id by name; the others init without an
        // instance name and keep instance 1.
        if (isInstanceAware(request->appType)) {
            if (!app.init(request->zorbitName, request->clientName, appType, request->instanceName,
                          request->subclientName, request->backupSetName) ||
                !getInstanceID(zorbitId, clientId, type, request->instanceName, &instanceId))
                return false;
        } else if (!app.init(request->zorbitName, request->clientName, appType, request->subclientName,
                             request->backupSetName)) {
            return false;
        }
        unsigned long backupSetId = 0;
        unsigned long subclientId = 0;
        char number[32];
        // Each id depends on the previous one: the backup set needs the instance and the subclient
        // needs the backup set. Any failure returns false with app already partly initialised.
        if (!getBkpSetID(clientId, type, instanceId, request->backupSetName, &backupSetId) ||
            !getSubClientID(type, backupSetId, request->subclientName, &subclientId) ||
            !getAppNumber(zorbitId, clientId, type, instanceId, backupSetId, subclientId, number, sizeof number))
            return false;
        app.setNumerics(static_cast<int>(clientId), static_cast<int>(subclientId), static_cast<int>(backupSetId));
        app.setNumberString(number);
        std::string shortName;
        // Ids and number are already set in app when a failed name lookup returns false.
        if (!getKMClientName(clientId, shortName, false))
            return false;
        app.setShortClient(shortName.c_str());
        std::string typeName;
        getAppTypeName(app.getAppType(), typeName);
        app.setAppTypeName(typeName.c_str());
        return true;
    }
    if (request->byNumber && request->appNumber)
        return fillSymbolicAppDetails(request->appNumber, app, nullptr);
    return true;
}

bool JMAppMgr::fillSymbolicAppDetails(unsigned long appId, KMApplication& app, DBtran* tran)
{
    char number[64];
    // Uses getZorbitID here, while fillAppID uses getDefaultZorbitID.
    std::snprintf(number, sizeof number, "%d:%ld", getZorbitID(), static_cast<long>(appId));
    return fillSymbolicAppDetails(number, app, tran);
}

bool JMAppMgr::fillSymbolicAppDetails(const char* appNumber, KMApplication& app, DBtran* tran)
{
    if (!appNumber)
        return false;
    ApplicationId id(appNumber);
    // app is first initialised from the number, then again from the names once every object has
    // been resolved; any failure in between returns false with app partly filled.
    if (!app.init(appNumber) || id.getApplicationId(tran) != 0)
        return false;
    KMZorbit* zorbit = id.getZorbit(tran);
    KMClient* client = id.getClient(tran);
    if (!zorbit || !client)
        return false;
    std::string clientName, shortName;
    unsigned long clientId = 0;
    if (client->getName(clientName, tran) != 0 || client->getShortName(shortName, tran) != 0 ||
        client->getClientId(clientId, tran) != 0)
        return false;
    BackupSet* backupSet = id.getBackupSet(tran);
    std::string backupSetName;
    if (!backupSet || backupSet->getBackupSetName(backupSetName, tran) != 0)
        return false;
    SubclientConf* subclient = id.getSubclient(tran);
    std::string subclientName;
    if (!subclient || subclient->getSubclientName(subclientName, tran) != 0)
        return false;
    KMApplicationType* type = id.getApplicationType(tran);
    Instance* instance = id.getInstance(tran);
    std::string instanceName;
    if (!type || !instance || instance->getInstanceName(instanceName, nullptr) != 0)
        return false;
    if (!app.init(zorbit->getName().c_str(), clientName.c_str(), static_cast<KMAppType>(type->getAppTypeId()),
                  instanceName.c_str(), subclientName.c_str(), backupSetName.c_str()))
        return false;
    app.setShortClient(shortName.c_str());
    app.setNumerics(static_cast<int>(clientId), static_cast<int>(instance->getInstanceId()),
                    static_cast<int>(subclient->getSubclientId()), static_cast<int>(backupSet->getBackupSetId()));
    std::string typeName;
    getAppTypeName(app.getAppType(), typeName);
    app.setAppTypeName(typeName.c_str());
    return true;
}

// An empty list counts as failure. push_front places entries in reverse order, ahead of any
// entries out already holds; one bad number stops the fill with earlier entries kept.
bool JMAppMgr::fillAppList(std::list<MyAppNumberClass>& out, unsigned long zorbitId, unsigned long clientId,
                           unsigned long appType, unsigned long instanceId, unsigned long backupSetId)
{
    std::list<std::string> numbers;
    if (ClientApplicationList().getApplications(numbers, zorbitId, clientId, appType, instanceId, backupSetId, nullptr,
                                                false) != 0 ||
        numbers.empty())
        return false;
    MyAppNumberClass number;
    for (const std::string& text : numbers) {
        if (!number.init(text.c_str()))
            return false;
        out.push_front(number);
    }
    return true;
}

void JMAppMgr::getAppTypeName(KMAppType type, std::string& out)
{
    // A failed lookup leaves an empty name.
    if (ApplicationTypeNameFromId().getApplicationTypeName(type, out, nullptr) != 0)
        out.clear();
}

void JMAppMgr::getAppTypeName(KMAppType type, char* out, size_t bufferSize)
{
    std::string name;
    getAppTypeName(type, name);
    // Nothing is written when out is null or bufferSize is 0; a failed lookup writes an empty
    // string.
    if (out && bufferSize > 0)
        kmstrcpy(out, name.c_str(), bufferSize);
}

// Walks both lists in step and stops at the end of the shorter one; the first case-insensitive
// match wins among duplicates, and id is untouched when nothing matches.
bool JMAppMgr::getIDFromName(std::list<unsigned long>& ids, std::list<std::string>& names, const char* name,
                             unsigned long& id)
{
    if (!name)
        return false;
    auto idIt = ids.begin();
    for (auto nameIt = names.begin(); idIt != ids.end() && nameIt != names.end(); ++idIt, ++nameIt) {
        if (strcasecmp(nameIt->c_str(), name) == 0) {
            id = *idIt;
            return true;
        }
    }
    return false;
}

bool JMAppMgr::getInstanceID(unsigned long zorbitId, unsigned long clientId, unsigned long appType, const char* name,
                             unsigned long* id)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    // A null id is refused before the list query runs.
    if (!id || ClientApplicationList().getInstanceList(ids, names, zorbitId, clientId, appType, nullptr, 0) != 0)
        return false;
    return getIDFromName(ids, names, name, *id);
}

bool JMAppMgr::getBkpSetID(unsigned long clientId, unsigned long appType, unsigned long instanceId, const char* name,
                           unsigned long* id)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    std::list<int> flags;
    if (!id || ClientApplicationList().getBackupSetList(ids, names, flags, clientId, appType, instanceId, nullptr, 0) !=
                   0)
        return false;
    // Looks up the name among the backup sets of the client, type and instance; the flags list is
    // not used.
    return getIDFromName(ids, names, name, *id);
}

bool JMAppMgr::getSubClientID(unsigned long appType, unsigned long backupSetId, const char* name, unsigned long* id)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    if (!id || ClientApplicationList().getSubclientList(ids, names, appType, backupSetId, nullptr, 1) != 0)
        return false;
    // Looks up the name among the subclients of the backup set.
    return getIDFromName(ids, names, name, *id);
}
