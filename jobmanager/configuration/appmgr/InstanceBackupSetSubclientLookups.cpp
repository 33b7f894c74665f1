// Instances, backup sets and subclients of a client, and the ER application.
#include "jobmanager/JMAppMgr.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "platform/db/DBtable.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/ERAppId.h"
#include "platform/settings/KMGlobalParam.h"

#include <cstdio>
#include <cstring>

namespace {

// Whether the status filter keeps a subclient of that status.
bool keepsSubclient(int filter, int status)
{
    // The 0x20 filter bit with the 0x40 status bit keeps the subclient whatever the other bits
    // say.
    if ((filter & 0x20) && (status & 0x40))
        return true;
    // Otherwise any matching pair of filter and status bits drops it. For example, filter 0x1 with
    // status 0x10 drops; filter 0x1 with status 0x2 keeps; filter 0 keeps everything.
    return !(((filter & 0x1) && (status & 0x10)) || ((filter & 0x4) && (status & 0x4)) ||
             ((filter & 0x2) && (status & 0x2)) || ((filter & 0x8) && (status & 0x20)));
}

}  // namespace

// A zero appTypeId, instanceId or backupSetId adds no condition, so only clientId always filters.
// ids, names and statuses (when non-null) get one entry per kept row in the same order, and none
// of them is cleared first.
bool JMAppMgr::getSubclientList(long long jobId, std::list<unsigned long>& ids, std::list<std::string>& names,
                                unsigned long clientId, unsigned long appTypeId, unsigned long instanceId,
                                unsigned long backupSetId, DBtran* tran, int filter, std::list<int>* statuses)
{
    APP_Application app(tran);
    app.setWhere("clientId = %ld", static_cast<long>(clientId));
    if (appTypeId != 0)
        app.setCatWhere(" AND ", "appTypeId = %ld", static_cast<long>(appTypeId));
    if (instanceId != 0)
        app.setCatWhere(" AND ", "instance = %ld", static_cast<long>(instanceId));
    if (backupSetId != 0)
        app.setCatWhere(" AND ", "backupSet = %ld", static_cast<long>(backupSetId));
    const int rc = kmdb::forEachRow(app, [&](const APP_Application_t& row) {
        if (!keepsSubclient(filter, row.subclientStatus))
            return;
        ids.push_back(static_cast<unsigned long>(static_cast<long>(row.id)));
        names.push_back(row.subclientName);
        if (statuses)
            statuses->push_back(row.subclientStatus);
    });
    // Reaching DB_NO_DATA means every row was seen, including the case of no rows at all. That
    // counts as success even when nothing was appended.
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob("JMAppMgr::getSubclientList()", jobId,
                     "Database error encountered when opening cursor [APP_Application], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// On success *name owns a new[] copy that the caller must release with delete[]. On failure *name
// is left unchanged.
bool JMAppMgr::getInstanceName(unsigned long instanceId, char** name)
{
    std::string text;
    if (Instance(instanceId).getInstanceName(text, nullptr) != 0)
        return false;
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *name = copy;
    return true;
}

// The result of the read is not checked; the caller gets whatever text the read left, starting
// from an empty string.
std::string JMAppMgr::getBackupSetName(unsigned long backupSetId)
{
    std::string name;
    BackupSet(backupSetId).getBackupSetName(name, nullptr);
    return name;
}

// 0 is returned when the read leaves the id untouched, so 0 also means "unknown".
unsigned long JMAppMgr::getBackupSetZorbitID(unsigned long backupSetId)
{
    unsigned long zorbitId = 0;
    BackupSet(backupSetId).getOrigZBId(zorbitId, nullptr);
    return zorbitId;
}

// The instance list is asked for in mode 1, and the first id is taken. An empty list counts as
// failure, so instanceId is set only on true.
bool JMAppMgr::getDefaultInstanceID(unsigned long zorbitId, unsigned long clientId, unsigned long appType,
                                    unsigned long& instanceId)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    if (ClientApplicationList().getInstanceList(ids, names, zorbitId, clientId, appType, nullptr, 1) != 0 ||
        ids.empty())
        return false;
    instanceId = ids.front();
    return true;
}

bool JMAppMgr::getDefaultBackupSetID(unsigned long clientId, unsigned long appType, unsigned long instanceId,
                                     unsigned long& backupSetId)
{
    std::string name;
    return ClientApplicationList().getDefaultBackupSet(clientId, appType, instanceId, backupSetId, name, nullptr) == 0;
}

// Each subclient is checked in list order through its "zorbit:id" number under the default zorbit
// id, for example "2:15". The first one reported as default is returned. If none is, subclientId
// is unchanged and true still comes back; false only means the list read failed.
bool JMAppMgr::getDefaultSubclient(KMAppType appType, unsigned long backupSetId, unsigned long& subclientId)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    std::list<int> flags;
    if (ClientApplicationList().getSubclientList(ids, names, flags, static_cast<unsigned long>(appType), backupSetId,
                                                 nullptr, 0) != 0)
        return false;
    bool isDefault = false;
    for (unsigned long id : ids) {
        char number[48];
        std::snprintf(number, sizeof number, "%d:%ld", getDefaultZorbitID(), static_cast<long>(id));
        if (isDefaultSubclient(number, isDefault) && isDefault) {
            subclientId = id;
            return true;
        }
    }
    return true;
}

// False when the number cannot be resolved or has no subclient. Otherwise the result of the
// default check is returned, with the answer in isDefault.
bool JMAppMgr::isDefaultSubclient(const char* appNumber, bool& isDefault)
{
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    Subclient* subclient = app.getSubclient(nullptr);
    return subclient && subclient->isDefaultSubclient(isDefault, nullptr) == 0;
}

bool JMAppMgr::getBackupSetCreateTime(long long jobId, unsigned long backupSetId, long& createTime)
{
    APP_BackupSetName set(nullptr);
    set.setWhere("id = %d", static_cast<int>(backupSetId));
    const int rc = getOneRow(&set, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob("AppManager", jobId,
                         "getBackupSetCreateTime: Database error encountered when opening table [APP_BackupSetName], "
                         "Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // refTime is reported as the create time. The success line is logged through a local event
    // object at level 4, not through m_event.
    createTime = static_cast<long>(set.getDataPtr()->refTime);
    EvEvent event;
    event.DebugJob(4, "AppManager", jobId, "getBackupSetCreateTime for backupsetid [%ld] is [%ld].",
                   static_cast<long>(backupSetId), createTime);
    return true;
}

// A failed check logs and returns false, so an unreadable subclient reads as installed.
bool JMAppMgr::isSubClientUninstalled(unsigned long subclientId)
{
    bool uninstalled = false;
    if (Subclient(subclientId).isUninstalled(uninstalled, nullptr) != 0)
        m_event.DebugJob("AppManager", 0, "Failed to check if the subClient [%lu] is un-installed", subclientId);
    return uninstalled;
}

bool JMAppMgr::isERPathLocal()
{
    // Only the result value 2 counts as local; every other value, including errors, returns false.
    return KMGlobalParam().isERPathValid(nullptr) == 2;
}

std::string JMAppMgr::getERAppIDString()
{
    ERAppId er;
    ApplicationId* app = er.getERAppId(nullptr);
    return app ? app->toString(nullptr) : std::string();
}

// 0 is returned when the ER application cannot be resolved, so callers that need to tell failure
// apart should use the boolean overload.
unsigned long JMAppMgr::getERAppID()
{
    unsigned long appId = 0;
    return getERAppID(appId) ? appId : 0;
}

bool JMAppMgr::getERAppID(unsigned long& appId)
{
    ERAppId er;
    ApplicationId* app = er.getERAppId(nullptr);
    return app && app->getAppId(appId, nullptr) == 0;
}

// 0 means the archive group could not be read.
unsigned long JMAppMgr::getERArchGrpID()
{
    unsigned long archGroupId = 0;
    return ERAppId().getERArchiveGroup(archGroupId, nullptr) == 0 ? archGroupId : 0;
}
