// Indexing settings of subclients and clients through the object model, and
// the new-index cycles of archiving jobs.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "jobmanager/KMManageDBForJM.h"
#include "Db/Tbl/APP_Application.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"
#include "objmodel/StoragePropNames.h"
#include "objmodel/SubclientTypes.h"
#include "platform/db/DBtable.h"
#include "platform/time/MDTime.h"

#include <ctime>
#include <string>

namespace {

// agentType is cast to int and compared with this value. On a match, the upgrade-check flag of the
// Exchange subclient is consulted before any cycle rule applies.
constexpr int kExchangeArchiverAppType = 67;
constexpr unsigned long kExchangeSinglexAppType = 137;
// Scales dayInterval from days to seconds: an interval of 7 days gives 7 * 86400 = 604800 seconds.
constexpr unsigned long kDaySeconds = 86400;
// A subclient whose reference time is at most this old is young: no yearly index yet.
constexpr long long kYoungSubclientSeconds = 15551999;
// A storage policy id equal to this value on the indexing subclient makes
// getIndexingSubclientsStoragePolicy look up the default subclient's policy instead.
constexpr unsigned long kTakeDefaultSubclientsPolicy = 1;

// Integer division drops the milliseconds, so 1700000123456 ms becomes 1700000123 s.
long long secondsNow() { return MDTime::getCurrentTimeInMSecs() / 1000; }

// Uses local time, so near midnight on New Year the year can differ from the UTC year. tm_year
// counts from 1900, hence the addition.
int yearOf(long long seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    localtime_r(&t, &parts);
    return parts.tm_year + 1900;
}

}  // namespace

// jobId is ignored. a and b go straight to the object-model lookup, and only a zero return counts
// as success.
bool JMAppMgr::getIndexingSubclient(long long, unsigned long a, unsigned long b, unsigned long& subclientId)
{
    return ClientApplicationList().getIndexingSubclient(a, b, subclientId, 0, nullptr) == 0;
}

// Returns 1 on success and 0 on failure rather than a bool. Example: the indexing subclient
// reports policy 9, so 9 is returned at once. If it reports the take-default value and the default
// subclient reports 7, the indexing subclient is updated to 7 and storagePolicyId ends as 7.
int JMAppMgr::getIndexingSubclientsStoragePolicy(long long jobId, unsigned long zorbitId, unsigned long a,
                                                 unsigned long b, unsigned long c, unsigned long& storagePolicyId)
{
    unsigned long indexing = 0;
    if (!getIndexingSubclient(jobId, a, b, indexing)) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get the indexing subclient");
        return 0;
    }
    ApplicationId indexingApp(zorbitId, indexing);
    if (indexingApp.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get application id for the indexing subclient");
        return 0;
    }
    if (indexingApp.getDataArchiveGroup(storagePolicyId) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get the data arch group id of the indexing subclient");
        return 0;
    }
    // A policy of its own on the indexing subclient is kept as it is, and the default subclient is
    // not read.
    if (storagePolicyId != kTakeDefaultSubclientsPolicy)
        return 1;
    unsigned long defaultSubclient = 0;
    if (ClientApplicationList().getDefaultSubclient(a, b, c, defaultSubclient, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get the default subclient");
        return 0;
    }
    ApplicationId defaultApp(zorbitId, defaultSubclient);
    if (defaultApp.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get application id for the default subclient");
        return 0;
    }
    if (defaultApp.getDataArchiveGroup(storagePolicyId) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get storage policy id for the default subclient");
        return 0;
    }
    // If the default subclient also holds the take-default value, nothing is written and that
    // value is returned as the policy.
    if (storagePolicyId == kTakeDefaultSubclientsPolicy)
        return 1;
    // The same id is passed for both archive groups, so both are set to the default subclient's
    // policy.
    if (indexingApp.updateArchiveGroups(storagePolicyId, storagePolicyId) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to set the storage policy for the indexing subclient");
        return 0;
    }
    return 1;
}

// False when the client lookup fails, when it has no properties, when the property read fails, or
// when the flag is off. The second parameter is unused.
bool JMAppMgr::isContentIndexEngineInstalled(unsigned long clientId, long long)
{
    KMClient client(clientId);
    if (client.lookup(nullptr) != 0)
        return false;
    ClientProperties* properties = client.getClientProperties(nullptr);
    if (properties == nullptr)
        return false;
    bool installed = false;
    return properties->getPropertyFlag(kmobj::storageprop::kContentIndexEnginePropId, installed, nullptr) == 0 &&
           installed;
}

// Decides whether the coming archive job starts a new index, and returns 1 on success or 0 on a
// failed read. Three rules are tried in order: cycle numbers, then a day interval, then the
// calendar year. A pending upgrade check on an Exchange Archiver subclient forces a new index
// before any rule runs. createNewIndex is only ever set true in the day-interval rule and in some
// year cases, so there the caller's starting value stands.
int JMAppMgr::createNewIndexCycle(KMAppType agentType, long long jobId, unsigned long subclientId,
                                  bool& createNewIndex, bool useCycleNumbers, unsigned long dayInterval)
{
    int disabled = 0;
    // Cycle numbers are used when the caller asks for them, or when the yearly-index feature flag
    // reads successfully and is nonzero.
    const bool cycles = useCycleNumbers || (disableYearlyArchivalIndexFeature(disabled) && disabled != 0);
    if (static_cast<int>(agentType) == kExchangeArchiverAppType) {
        bool pending = false;
        MsExchangeSubclient(subclientId, false).isUpgradeCheckPending(pending, nullptr);
        if (pending) {
            createNewIndex = true;
            m_event.DebugJob(5, kAppMgrTag, jobId, "UpgradeCheckPending for ExchangeArchiver. Running the job with new index.");
            return 1;
        }
    }
    Subclient subclient(subclientId);
    if (cycles) {
        unsigned long cycle = 0, newIndexCycle = 0;
        if (subclient.getArchivalCycleNum(cycle, nullptr) != 0) {
            m_event.DebugJob(kAppMgrTag, jobId, "Failed to get Archival Cycle Number for subclient [%ld].",
                             static_cast<long>(subclientId));
            return 0;
        }
        if (subclient.getNewIndexCycle(newIndexCycle, nullptr) != 0) {
            m_event.DebugJob(kAppMgrTag, jobId, "Failed to get New Index Cycle Number for subclient [%ld].",
                             static_cast<long>(subclientId));
            return 0;
        }
        // Example: cycle 5 with new-index cycle 5 creates a new index, and new-index cycle 6 does
        // not. Cycle 0 always creates one.
        if (cycle == 0 || newIndexCycle <= cycle) {
            m_event.DebugJob(kAppMgrTag, jobId, "This job will create a new index. Cycle Number [%ld], New Index Cycle Number [%ld]",
                             static_cast<long>(cycle), static_cast<long>(newIndexCycle));
            createNewIndex = true;
        } else {
            createNewIndex = false;
        }
        return 1;
    }
    if (dayInterval != 0) {
        long last = 0;
        if (subclient.getLastNewIndexCreatedTime(last, nullptr) != 0) {
            m_event.DebugJob(kAppMgrTag, jobId, "Failed to getLastIndexCreatedTime() for subclient [%ld].",
                             static_cast<long>(subclientId));
            return 0;
        }
        // Example: dayInterval 7, last 1000000 and now 1700000 give elapsed 700000, which is above
        // 604800, so a new index is created.
        const unsigned long elapsed = static_cast<unsigned long>(secondsNow() - last);
        if (last == 0 || elapsed > dayInterval * kDaySeconds)
            createNewIndex = true;
        m_event.DebugJob(5, kAppMgrTag, jobId, "Last archival new index created Time [%ld] New index creation [%s]",
                         last, createNewIndex ? "YES" : "NO");
        return 1;
    }
    int lastYear = 0;
    if (subclient.getLastNewIndexCreatedYear(lastYear, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to getLastIndexCreatedYear() Number for subclient [%ld].",
                         static_cast<long>(subclientId));
        return 0;
    }
    const long long now = secondsNow();
    // A year of 0 means no new index has been recorded yet, so one is created at once.
    if (lastYear == 0) {
        createNewIndex = true;
    } else {
        APP_Application app(nullptr);
        app.setWhere("id = %lu", subclientId);
        // A subclient that cannot be read counts as one without a reference time.
        const long long refTime = getOneRow(&app, false, -1, 0) == 0 ? app.getDataPtr()->refTime : 0;
        // A young subclient keeps its current index even across a year change. Otherwise a new
        // index starts when the local year differs from the last recorded year, and a matching
        // year leaves the caller's value.
        if (now - refTime <= kYoungSubclientSeconds)
            createNewIndex = false;
        else if (yearOf(now) != lastYear)
            createNewIndex = true;
    }
    m_event.DebugJob(5, kAppMgrTag, jobId, "Last archival new index created year [%d]", lastYear);
    return 1;
}

// Records the outcome for the rule that createNewIndexCycle chose, using the same order: cycle
// numbers, then calendar year when dayInterval is 0, then the day interval. Returns 1 on success
// and 0 on a failed read or write.
int JMAppMgr::setArchivalCycleNum(long long jobId, KMAppType agentType, unsigned long subclientId, bool increment,
                                  unsigned long cycleNumber, DBtran* tran, bool useCycleNumbers,
                                  unsigned long dayInterval)
{
    int disabled = 0;
    const bool cycles = useCycleNumbers || (disableYearlyArchivalIndexFeature(disabled) && disabled != 0);
    if (static_cast<int>(agentType) == kExchangeArchiverAppType) {
        MsExchangeSubclient exchange(subclientId, false);
        bool pending = false;
        exchange.isUpgradeCheckPending(pending, tran);
        // The pending upgrade check is cleared only when the caller sets an explicit cycle number,
        // not when it increments.
        if (pending && !increment)
            exchange.clearUpgradeCheckPending(tran);
        m_event.DebugJob(5, kAppMgrTag, jobId, "Resetting the UpgradeCheckPending for ExchangeArchiver.");
    }
    Subclient subclient(subclientId);
    if (cycles) {
        // increment bumps the stored cycle number, and otherwise cycleNumber is written as given.
        // A nonzero return from either call gives 0.
        const int rc = increment ? subclient.incrementArchivalCycleNum(tran)
                                 : subclient.setArchivalCycleNum(cycleNumber, tran);
        return rc == 0 ? 1 : 0;
    }
    const long long now = secondsNow();
    if (dayInterval == 0) {
        int lastYear = 0;
        if (subclient.getLastNewIndexCreatedYear(lastYear, tran) != 0) {
            m_event.Debug(kAppMgrTag, "Failed to getLastIndexCreatedYear() Number for subclient [%ld].",
                          static_cast<long>(subclientId));
            return 0;
        }
        const int year = yearOf(now);
        // The year is written only when it changes or was never set. Example: last year 2023 and a
        // local year of 2024 store 2024.
        if (lastYear == 0 || lastYear != year)
            subclient.setLastNewIndexCreatedYear(year, tran);
        m_event.DebugJob(5, kAppMgrTag, 0, "Set last archival new index created year [%d]", year);
        return 1;
    }
    long start = 0;
    // The interval check measures from the job's start time, not from now.
    if (!KMManageDBForJM().getJobStartTime(jobId, start, getDefaultZorbitID())) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get the job start time for this job");
        return 0;
    }
    long last = 0;
    if (subclient.getLastNewIndexCreatedTime(last, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to getLastNewIndexCreatedTime() Number for subclient [%ld].",
                         static_cast<long>(subclientId));
        return 0;
    }
    // Example: interval 7, start 2000000 and last 1300000 give 700000, which is above 604800. The
    // current time, not the start time, is then stored as the new creation time.
    if (last == 0 || static_cast<unsigned long>(start - last) > dayInterval * kDaySeconds) {
        subclient.setLastNewIndexCreatedTime(static_cast<long>(now), tran);
        m_event.DebugJob(5, kAppMgrTag, jobId, "Set Last archival new index created Time [%ld]",
                         static_cast<long>(now));
    }
    return 1;
}

// cloudId is 0 whenever the call returns false, so callers can test either one.
bool JMAppMgr::getCloudId(long long jobId, unsigned long subclientId, unsigned long& cloudId, DBtran* tran)
{
    cloudId = 0;
    if (Subclient(subclientId).getFastContentIndexId(cloudId, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get cloudId for subclient [%ld].",
                         static_cast<long>(subclientId));
        cloudId = 0;
        return false;
    }
    return true;
}

// Returns the flag itself, so false means either a lookup failure or a subclient that is not an
// index subclient. isIndex is valid only after a successful check.
bool JMAppMgr::isIndexSubClient(long long jobId, unsigned long zorbitId, unsigned long appId, bool& isIndex)
{
    ApplicationId app(zorbitId, appId);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    SubclientConf* subclient = app.getSubclient(nullptr);
    if (subclient == nullptr)
        return false;
    if (subclient->isIndexSubClient(isIndex) != 0) {
        m_event.DebugJob("JobSvr Obj", jobId,
                         "Failed to check if subclient with id [%lu] is in Turbo Mode. Assuming current job type as "
                         "regular backup.",
                         appId);
        return false;
    }
    return isIndex;
}

// Returns the raw object-model code, where 0 is success. The transaction argument is ignored and
// the read runs with nullptr.
int JMAppMgr::getDataClassificationPlanId(long long jobId, int clientId, int& planId, DBtran*)
{
    const int rc = ClientProperties(static_cast<unsigned long>(static_cast<long>(clientId)))
                       .getDataClassificationPlanId(planId, nullptr);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getDataClassificationPlanId(), Could get the data classification plan for client "
                         "[%d]",
                         clientId);
    return rc;
}

// Returns the raw code from the subclient read. Callers must test it against 0, not treat it as a
// bool.
int JMAppMgr::getAdvancedIndexingStatus(long long jobId, int subclientId, App::Indexingstatus& status, DBtran* tran)
{
    const int rc =
        Subclient(static_cast<unsigned long>(static_cast<long>(subclientId))).getAdvancedIndexingStatus(status, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getAdvancedIndexingStatus(), Could not get the indexing status for subclient [%d], "
                         "%d",
                         subclientId, rc);
    return rc;
}

// Reads which subclient the client last cataloged. Status is read only when that id is nonzero and
// equals the client's discovered VSA subclient. Otherwise 0 is returned and status is left as the
// caller set it. The third parameter is unused.
int JMAppMgr::getAdvancedIndexingStatusForVMSubclient(long long jobId, int clientId, int, App::Indexingstatus& status,
                                                      DBtran* tran)
{
    unsigned long cataloged = 0;
    const int rc = ClientProperties(static_cast<unsigned long>(static_cast<long>(clientId)))
                       .getVSASubclientSuccessfullyCataloged(cataloged, tran);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getAdvancedIndexingStatusForVMSubclient(), Could not get the indexing status for "
                         "client [%d], %d",
                         clientId, rc);
        return rc;
    }
    unsigned long discovered = 0;
    if (cataloged != 0 && getVSADiscoveredSubclientId(jobId, clientId, discovered, tran) && discovered == cataloged)
        return getAdvancedIndexingStatus(jobId, static_cast<int>(discovered), status, tran);
    return 0;
}

bool JMAppMgr::getJobWithIncompleteLargeFiles(long long jobId, unsigned long zorbitId, unsigned long appId,
                                              long long& job, DBtran* tran)
{
    // job is reset first, so every false return and every case without a pending job leaves it 0.
    job = 0;
    ApplicationId app(zorbitId, appId);
    SubclientConf* subclient = app.getApplicationId(tran) == 0 ? app.getSubclient(tran) : nullptr;
    if (subclient == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getJobWithIncompleteLargeFiles() Failed to get subclient info for subclient [%lu]",
                         appId);
        return false;
    }
    long long incomplete = 0, queried = 0;
    if (subclient->getLastJobWithIncompleteLargeFiles(incomplete, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getJobWithIncompleteLargeFiles() Failed to get last job with incomplete large "
                         "files for subclient [%lu]",
                         appId);
        return false;
    }
    if (subclient->getLastJobWhenIndexWasQueried(queried, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getJobWithIncompleteLargeFiles() Failed to get last job when index was queried "
                         "for subclient [%lu]",
                         appId);
        return false;
    }
    // Example: incomplete 500 with queried 480 reports job 500. Queried 520 reports 0, and an
    // equal id still reports the job.
    if (incomplete > 0 && incomplete >= queried) {
        job = incomplete;
        m_event.DebugJob(2, kAppMgrTag, jobId,
                         "JMAppMgr::getJobWithIncompleteLargeFiles() pf_jobWithIncompleteLargeFiles [%lld], "
                         "iq_jobWhenIndexWasQueried [%lld] ",
                         incomplete, queried);
    }
    return true;
}

int JMAppMgr::setUsingIndexingV2_1(long long jobId, unsigned long clientId, DBtran* tran)
{
    const int rc = ClientProperties(clientId).setUsingIndexingV2_1(true, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId, "Could not set flag for indexing V2.1 on client ID [%lu] ret = [%s]",
                         clientId, ClientProperties::getErrorString(rc).c_str());
    return rc;
}

// A failed read is logged and returns false, the same answer as a cleared flag.
bool JMAppMgr::isUsingIndexingV2_1(long long jobId, unsigned long clientId, DBtran* tran)
{
    bool on = false;
    const int rc = ClientProperties(clientId).getUsingIndexingV2_1(on, tran);
    if (rc != 0)
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Could not determine if indexing V2.1 is set for client ID [%lu] ret = [%s]", clientId,
                         ClientProperties::getErrorString(rc).c_str());
    return on;
}

// Stores jobId as the last job that queried the index. getJobWithIncompleteLargeFiles then reports
// an incomplete job only if its id is at least this one.
bool JMAppMgr::setJobQueriedIndexForIncompleteLargeFiles(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                         DBtran* tran)
{
    ApplicationId app(zorbitId, appId);
    SubclientConf* subclient = app.getApplicationId(tran) == 0 ? app.getSubclient(tran) : nullptr;
    if (subclient == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::setJobQueriedIndexForIncompleteLargeFiles() Failed to get subclient info [%lu]",
                         appId);
        return false;
    }
    if (subclient->setLastJobWhenIndexWasQueried(jobId, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::setJobQueriedIndexForIncompleteLargeFiles() Failed to set that job queried index "
                         "for incomplete large files for subclient [%lu]",
                         appId);
        return false;
    }
    return true;
}

// The second parameter is unused. The index server comes from the client's Exchange Singlex
// application type, and indexServerClientId is written only on success.
bool JMAppMgr::getExchSinglexIndexServer(long long jobId, unsigned long, unsigned long clientId,
                                         unsigned long& indexServerClientId, DBtran* tran)
{
    int id = 0;
    if (ApplicationTypeSinglex(clientId, kExchangeSinglexAppType).getIndexServer(id, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get Singlex index server client for the client [%lu]", clientId);
        return false;
    }
    indexServerClientId = static_cast<unsigned long>(static_cast<long>(id));
    return true;
}

// Returns 1 on success and 0 on failure. The two extra outputs of getDCPlanID are read into locals
// and discarded.
int JMAppMgr::getAssociatedDCPlanId(long long jobId, ApplicationId* app, int& planId)
{
    if (app == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::getAssociatedDCPlanId() Input ApplicationId pointer is NULL");
        return 0;
    }
    SubclientConf* subclient = app->getSubclient(nullptr);
    if (subclient == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::getAssociatedDCPlanId() Unable to get subclient props.");
        return 0;
    }
    int x = 0, y = 0;
    if (subclient->getDCPlanID(planId, x, y, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::getAssociatedDCPlanId() Unable to get associated DC planId.");
        return 0;
    }
    return 1;
}
