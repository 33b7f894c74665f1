// The pairs of file-replication sets: whether a set has any, the client a
// copy-back reads from, and the state of a set's pairs and their live jobs.
#include "jobmanager/JMAppMgr.h"

#include "Db/Tbl/JMRpxJobs.h"
#include "jobmanager/JMLogTags.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/KMApplication.h"
#include "objmodel/SubclientTypes.h"
#include "platform/db/DBtable.h"
#include "platform/time/MDTime.h"

#include <list>
#include <string>

namespace {

constexpr int kPairListMode = 13;

}  // namespace

bool JMAppMgr::isAtleastOneFLRPairDefined(KMAppType appType, unsigned long backupSetId)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    std::list<int> flags;
    if (ClientApplicationList().getSubclientList(ids, names, flags, static_cast<unsigned long>(appType), backupSetId,
                                                 nullptr, kPairListMode) != 0)
        return true;
    return !ids.empty();
}

bool JMAppMgr::getDataSourceClientForFLRCopyBack(KMAppType appType, unsigned long backupSetId,
                                                 unsigned long& clientId)
{
    unsigned long subclientId = 0;
    KMApplication app;
    if (!getDefaultSubclient(appType, backupSetId, subclientId) || !fillSymbolicAppDetails(subclientId, app, nullptr))
        return false;
    clientId = static_cast<unsigned long>(static_cast<long>(app.getClientID()));
    return true;
}

bool JMAppMgr::setPairState(int state, long long jobId, unsigned long clientId, unsigned long appTypeId,
                            unsigned long backupSetId)
{
    std::list<unsigned long> ids;
    std::list<std::string> names;
    ClientApplicationList().getSubclientList(ids, names, clientId, appTypeId, KM_DEFAULT_INSTANCE_ID, backupSetId,
                                             nullptr, kPairListMode);
    // The list holds only the decimal ids the configuration gave: no outside
    // text reaches the statement.
    std::string pairs;
    for (unsigned long id : ids) {
        FileReplicationSubClient(id).setPairState(state, nullptr);
        if (!pairs.empty())
            pairs += ",";
        pairs += std::to_string(id);
    }
    const std::string set = "currentstatus=" + std::to_string(state) + ", unverifiable=0, lastStateChangeTime =" +
                            std::to_string(MDTime::getCurrentTimeInMSecs() / 1000);
    JMRpxJobs jobs(nullptr);
    jobs.setWhere("pairid in(%s)", pairs.c_str());
    // No pairs leave "in()", which the database refuses: reported below.
    const int rc = jobs.rowUpdate("%s", set.c_str());
    if (rc == 0)
        return true;
    if (rc == DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "No rows found in jmrpxjobs table");
    else
        m_event.DebugJob(kDbTag, jobId, "Failed to update JMRpxJobs with error [%d], [%s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}
