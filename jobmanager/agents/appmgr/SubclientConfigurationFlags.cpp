// How one subclient, backup set or agent type of a client is configured:
// flags read through the object model before or during a backup.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/AgentPropNames.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/SubclientTypes.h"

#include <list>

namespace {

// The loaded application's subclient, or null.
SubclientConf* subclientOf(ApplicationId& app)
{
    // getApplicationId returns zero when the application loads; on any other result no subclient
    // is asked for, so callers need to test only the returned pointer.
    return app.getApplicationId(nullptr) == 0 ? app.getSubclient(nullptr) : nullptr;
}

// Same gating as subclientOf, but for the backup set: null when the application does not load,
// otherwise whatever getBackupSet returns, which callers still test.
BackupSet* backupSetOf(ApplicationId& app)
{
    return app.getApplicationId(nullptr) == 0 ? app.getBackupSet(nullptr) : nullptr;
}

// A fixed set of five agent type numbers; GetSingleInstenceStatus asks for the single-instance
// flag only for these and returns false for any other type.
bool isSingleInstanceType(int appType)
{
    return appType == 11 || appType == 33 || appType == 34 || appType == 42 || appType == 43;
}

// The Windows file-system subclient of an application, or null for a
// missing subclient or one of another agent.
Win2KFsSubclientConfiguration* windowsFsSubclientOf(ApplicationId& app)
{
    // dynamic_cast gives null both when subclientOf found nothing and when the subclient has
    // another class, so one null test covers both cases.
    return dynamic_cast<Win2KFsSubclientConfiguration*>(subclientOf(app));
}

// One row per pre/post phase that has a command: the phase number as in KMPrePostCmdPhase, whether
// the command is read with getPostCommand or getPreCommand, the property name, and the log format
// used when that read fails.
struct PhaseCommand {
    int phase;
    bool post;
    const char* property;
    unsigned long optionBit;  // post phases: the pre/post option bit that governs them
    // Takes the method name for %s and the value about to be returned for %d.
    const char* failureLine;
};

// Post rows carry the bit tested against the subclient's pre/post option word (0x1, 0x2, 0x10);
// pre rows carry 0 because their bit is never tested. Phases 5 to 8 have no row.
const PhaseCommand kPhaseCommands[] = {
    {1, false, KM_PRECOMMAND_IFIND, 0, "%s  prepost phase ANYPREIFIND KM_PRECOMMAND_IFIND, return  %d."},
    {2, true, KM_POSTCOMMAND_IFIND, 0x1, "%s  prepost phase ANYPOSTIFIND KM_POSTCOMMAND_IFIND return %d."},
    {3, false, KM_PRECOMMAND_BACKUP, 0, "%s  prepost phase ANYPREBACKUP KM_PRECOMMAND_BACKUP return %d."},
    {4, true, KM_POSTCOMMAND_BACKUP, 0x2, "%s  prepost phase ANYPOSTBACKUP KM_POSTCOMMAND_BACKUP return %d."},
    {9, false, KM_PRECOMMAND_LOG, 0, "%s  prepost phase ANYPRETRANLOG KM_PRECOMMAND_LOG, return  %d."},
    {10, true, KM_POSTCOMMAND_LOG, 0x10, "%s  prepost phase ANYPOSTTRANLOG KM_POSTCOMMAND_LOG return %d."},
};

// Linear search of the table; a phase without a row, such as 5, gives null, and
// checkStartPrePostCmdValueForAppID then reads no command at all.
const PhaseCommand* phaseCommand(int phase)
{
    for (const PhaseCommand& p : kPhaseCommands)
        if (p.phase == phase)
            return &p;
    return nullptr;
}

}  // namespace

// Types 71, 104 and 125 return false without touching the object model; any other type is true
// only when the backup set loads, the query returns 0 and it sets the flag.
bool JMAppMgr::isUseArchiveBit(KMAppType appType, const char* appNumber)
{
    const int type = static_cast<int>(appType);
    if (type == 71 || type == 104 || type == 125)
        return false;
    ApplicationId app(appNumber);
    BackupSet* set = backupSetOf(app);
    bool flag = false;
    // flag starts false, so a missing backup set and a failed query both read as false.
    return set && set->isUseArchiveBit(flag, nullptr) == 0 && flag;
}

// True only when the subclient exists, the query succeeds and it sets the flag; any failure reads
// as not deleted.
bool JMAppMgr::isAppIDDeleted(KMApplication const& app)
{
    ApplicationId id(app.getNumberString());
    SubclientConf* subclient = subclientOf(id);
    bool flag = false;
    return subclient && subclient->isDeleted(flag, nullptr) == 0 && flag;
}

// options is left untouched when there is no subclient; otherwise it holds whatever
// getSRMDataCollectionOptions left, whose return value is not checked.
bool JMAppMgr::isSRMFileAnalyticsEnabled(KMApplication const& app, KMAppType appType, unsigned long& options)
{
    ApplicationId id(app.getNumberString());
    SubclientConf* subclient = subclientOf(id);
    if (!subclient)
        return false;
    subclient->getSRMDataCollectionOptions(options, nullptr);
    const int type = static_cast<int>(appType);
    // Types 600 and 603 need all of 0x1, 0x10 and 0x100; any other type needs only 0x1. Example:
    // options 0x101 gives 0x101 & 0x111 = 0x101, not 0x111, so false for type 600, but true for
    // any other type.
    const unsigned long needed = (type == 600 || type == 603) ? 0x111UL : 0x1UL;
    return (options & needed) == needed;
}

// Every output pointer is optional and a null one is skipped. A failed query returns false and
// leaves the outputs already written as they are.
bool JMAppMgr::getMiningSubclientDetails(long long jobId, unsigned long zorbitId, unsigned long appId, bool* isMining,
                                         int* miningProxyClientId, int* miningClientId, int* miningSubclientId)
{
    ApplicationId app(zorbitId, appId);
    SubclientConf* subclient = subclientOf(app);
    if (!subclient)
        return false;
    if (isMining) {
        if (subclient->isMiningSubclient(*isMining, nullptr) != 0)
            return false;
        // The subclient is not a mining one: the ids are left untouched and the call still
        // succeeds.
        if (!*isMining)
            return true;
    }
    if (miningSubclientId && subclient->getMiningSubClient(*miningSubclientId, nullptr) != 0)
        return false;
    if (miningClientId && subclient->getMiningClient(*miningClientId, nullptr) != 0)
        return false;
    if (miningProxyClientId) {
        *miningProxyClientId = 0;
        bool usesProxy = false;
        if (subclient->isProxyClientForMining(usesProxy, nullptr) != 0)
            return false;
        if (usesProxy && subclient->getMiningProxyClient(*miningProxyClientId, nullptr) != 0)
            return false;
    }
    return true;
}

// Works on any subclient class; isSystemState is left unchanged when the subclient is missing or
// the query fails.
bool JMAppMgr::isSystemStateForWin2KAppID(const char* appNumber, bool& isSystemState)
{
    ApplicationId app(appNumber);
    SubclientConf* subclient = subclientOf(app);
    return subclient && subclient->isSystemState(isSystemState, nullptr) == 0;
}

// Only a Windows file-system subclient answers; this reads its system state option, which is a
// different value from the flag that isSystemStateFlagSetOnSubclient reads.
bool JMAppMgr::isSystemStateSubclient(long long jobId, unsigned long zorbitId, unsigned long appId, bool& flag)
{
    ApplicationId app(zorbitId, appId);
    Win2KFsSubclientConfiguration* subclient = windowsFsSubclientOf(app);
    return subclient && subclient->getSystemStateOption(flag, nullptr) == 0;
}

// Sets the flag on a subclient of any class, while isSystemStateFlagSetOnSubclient reads it back
// only from a Windows file-system subclient.
bool JMAppMgr::setSystemStateFlagOnSubclient(long long jobId, unsigned long zorbitId, unsigned long appId)
{
    ApplicationId app(zorbitId, appId);
    SubclientConf* subclient = subclientOf(app);
    return subclient && subclient->setSystemState(nullptr) == 0;
}

bool JMAppMgr::isSystemStateFlagSetOnSubclient(long long jobId, unsigned long zorbitId, unsigned long appId,
                                               bool& flag)
{
    ApplicationId app(zorbitId, appId);
    Win2KFsSubclientConfiguration* subclient = windowsFsSubclientOf(app);
    return subclient && subclient->isSystemState(flag, nullptr) == 0;
}

bool JMAppMgr::isSystemRecoverySubclient(long long jobId, unsigned long zorbitId, unsigned long appId, bool& flag)
{
    ApplicationId app(zorbitId, appId);
    SubclientConf* subclient = subclientOf(app);
    return subclient && subclient->isSystemRecoverySubclient(flag, nullptr) == 0;
}

bool JMAppMgr::getBootServerInfo(long long jobId, unsigned long zorbitId, unsigned long appId,
                                 std::string& serverName, std::string& serverDir)
{
    ApplicationId app(zorbitId, appId);
    SubclientConf* subclient = subclientOf(app);
    // The directory is read only after the name succeeds, so on failure serverDir may be left
    // untouched while serverName has already been written.
    return subclient && subclient->getSRBootServerName(serverName, nullptr) == 0 &&
           subclient->getSRBootServerDir(serverDir, nullptr) == 0;
}

bool JMAppMgr::isSkipSnapshot(long long jobId, KMAppType appType, unsigned long subclientId)
{
    // Only type 65 is checked; any other type is logged and returns false.
    if (static_cast<int>(appType) != 65) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::isSkipSnapshot(), Invalid apptype [%d]",
                         static_cast<int>(appType));
        return false;
    }
    bool flag = false;
    // The subclient is built straight from its id, without going through ApplicationId. A failed
    // query and a clear flag both return false, and only the log tells them apart.
    if (ImageWinFSSubclient(subclientId).isSkipSnapshot(flag, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::isSkipSnapshot(), Error in checking the skip snapshot flag for subclient [%ld]",
                         static_cast<long>(subclientId));
        return false;
    }
    return flag;
}

bool JMAppMgr::GetSingleInstenceStatus(const char* appNumber, bool& status)
{
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    KMAppType type = static_cast<KMAppType>(0);
    // The result of getAppType is not checked; if type stays 0, which is not in the
    // single-instance set, the call returns false.
    app.getAppType(type, nullptr);
    if (!isSingleInstanceType(static_cast<int>(type)))
        return false;
    // A subclient without configuration (uninstalled) has nothing to ask.
    SubclientConf* subclient = app.getSubclient(nullptr);
    // A false return means either that the subclient does not apply or that the query failed;
    // status is written only by the query.
    return subclient && subclient->isSingleInstanceEnabled(status, nullptr) == 0;
}

bool JMAppMgr::getNovellDecArgs(const char* appNumber, int& decompress)
{
    ApplicationId app(appNumber);
    BackupSet* set = backupSetOf(app);
    bool flag = false;
    if (!set || set->isDecompressData(flag, nullptr) != 0)
        return false;
    // Maps the flag to 1 or 0; decompress stays unchanged when the set is missing or the query
    // fails.
    decompress = flag ? 1 : 0;
    return true;
}

bool JMAppMgr::isOnDemandBackupset(unsigned long backupSetId, bool& onDemand)
{
    // The return value reports only whether the query ran; the answer itself is written into
    // onDemand.
    return BackupSet(backupSetId).isOnDemandBackupset(onDemand, nullptr) == 0;
}

bool JMAppMgr::getMaxSimultStubRecoveries(unsigned long clientId, KMAppType appType, int& maxRecoveries)
{
    return ApplicationTypeFS(clientId, static_cast<unsigned long>(appType))
               .getMaxSimultStubRecoveries(maxRecoveries, nullptr) == 0;
}

// The result of the query is ignored, so a failure reads as false because flag starts false.
bool JMAppMgr::isLogCommandLineSubclient(unsigned long subclientId)
{
    bool flag = false;
    Subclient(subclientId).isLogCommandLineSubclient(flag, nullptr);
    return flag;
}

bool JMAppMgr::getILMBackupsets(unsigned long clientId, unsigned long appType, unsigned long instanceId,
                                std::vector<unsigned long>& backupSetIds)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    std::list<int> flags;
    // Only the ids are used; names and flags are filled by the list call and then dropped.
    if (ClientApplicationList().getBackupSetList(ids, names, flags, clientId, appType, instanceId, nullptr, 0) != 0)
        return false;
    for (unsigned long id : ids) {
        bool ilm = false;
        // One failed class check stops the scan and returns false. Ids already appended stay in
        // backupSetIds, which is never cleared here.
        if (WinFSLarkspanBackupSet(id).isILMClass(ilm, nullptr) != 0)
            return false;
        if (ilm)
            backupSetIds.push_back(id);
    }
    return true;
}

bool JMAppMgr::checkStartPrePostCmdValueForAppID(ApplicationId* id, KMApplication const& app,
                                                 KMPrePostCmdPhase phase, bool& noCommand, bool checkOption)
{
    static const char* const kMethod = "checkStartPrePostCmdValueForAppID";
    // early equals checkOption: each failure path returns it, so with checkOption set a failure
    // returns true with noCommand true, and without it a failure returns false with noCommand
    // untouched.
    bool early = false;
    if (checkOption) {
        noCommand = true;
        early = true;
    }
    // A non-empty placeholder: for a phase with no table row nothing is read, so with checkOption
    // clear noCommand comes out false.
    std::string command = "something";

    // own is always built, but it is loaded only when the caller passes no id; a caller's id is
    // used as given, without getApplicationId.
    ApplicationId own(app.getNumberString());
    ApplicationId* application = id;
    if (!application) {
        application = &own;
        const int rc = own.getApplicationId(nullptr);
        if (rc != 0) {
            m_event.DebugJob(5, kAppMgrTag, 0, "%s  getApplicationId failed, return  %d.", kMethod, early);
            return early;
        }
    }

    const PhaseCommand* p = phaseCommand(static_cast<int>(phase));
    if (p) {
        const int rc = p->post ? application->getPostCommand(p->property, command, nullptr)
                               : application->getPreCommand(p->property, command, nullptr);
        if (rc != 0) {
            m_event.DebugJob(5, kAppMgrTag, 0, p->failureLine, kMethod, early);
            return early;
        }
    }

    bool governed = false;
    // The option word is consulted only for post phases, and only when checkOption is set.
    if (p && p->post && checkOption) {
        // The option word is the subclient's: without one there is nothing to obey.
        SubclientConf* subclient = application->getSubclient(nullptr);
        // With no subclient the call returns early, that is true, with noCommand already true.
        if (!subclient)
            return early;
        unsigned long word = 0;
        subclient->getPrePostOption(word, nullptr);
        governed = (word & p->optionBit) != 0;
    }

    // Example: checkOption set, phase 4 and word 0x2 make it governed, so noCommand =
    // command.empty(); word 0x1 gives noCommand true whatever the command; with checkOption clear,
    // noCommand = command.empty().
    if (checkOption && !governed)
        noCommand = true;
    else
        noCommand = command.empty();
    m_event.DebugJob(5, kAppMgrTag, 0, "%s default return true.", kMethod);
    return true;
}

// Returns 2 when the query ran, whether or not a row came back, and 1 on a database error.
// siblingAppId is written only when a row is found.
int JMAppMgr::isAnySiblingsDaysRetentionSet(long long jobId, unsigned long appId, bool& anySet,
                                            unsigned long& siblingAppId)
{
    static const char* const kOp = "isAnySiblingsDaysRetentionSet";
    anySet = false;
    APP_SubClientProp prop(nullptr);
    prop.setIsolationType(4);
    // At most one row: a single matching sibling is enough.
    prop.setTop(1);
    // Matches property rows for applications with the same client and agent type as appId,
    // excluding appId itself, whose unmodified 'Honor Archiver Agent Retention' attribute is '1'.
    // appId is bound twice.
    prop.setWhere("componentNameId in( \t\t\t\t\t\t\t\t select A.id From APP_Application A, APP_Application B "
                  "\t\t\t\t\t\t\t\t Where A.clientId = B.clientId And A.appTypeId = B.appTypeId \t\t\t\t\t\t\t\t "
                  "And B.id = %ld) And modified = 0 And attrName = 'Honor Archiver Agent Retention' "
                  "\t\t\t\t\t\t\t\t And attrVal = '1' \t\t\t\t\t\t\t\t And componentNameId != %ld ",
                  static_cast<long>(appId), static_cast<long>(appId));
    const int rc = getOneRow(&prop, false, -1, 0);
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(5, kOp, jobId, "No sibling subclient with Days retention");
        return 2;
    }
    if (rc != 0) {
        m_event.Error(kOp, "Database error while fetching rows from App_SubclientProp table, Error = [%s].",
                      DBtable::getErrorStr(rc).c_str());
        return 1;
    }
    siblingAppId = static_cast<unsigned long>(static_cast<long>(prop.getDataPtr()->componentNameId));
    // A row whose component id is 0 still leaves anySet false.
    anySet = siblingAppId != 0;
    return 2;
}
