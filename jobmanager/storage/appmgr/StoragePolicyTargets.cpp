// Where a subclient's jobs write: the target storage policies of a job (the
// per-job cache first, then the configuration) and a subclient's policies.
#include "jobmanager/JMAppMgr.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/archGroup.h"
#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/ApplicationId.h"
#include "platform/db/DBtable.h"

#include <string>

namespace {

// For this app type the data lookup uses kFullBackupOpType and kFullLevel, whatever op type and
// level the job has.
constexpr int kIndexAsFullAppType = 603;
constexpr int kFullBackupOpType = 4;
constexpr int kFullLevel = 1;

// The cache's answer, or the configuration's on a miss: 0 with the id in
// *out, else the object model's code. hit tells which answered.
int targetPolicy(ApplicationId& app, long long jobId, KMOpType opType, KMBkpLevel level, int kind,
                 unsigned long* out, bool& hit)
{
    int cached = 0;
    // The per-job cache is asked first; a hit skips the configuration and always returns 0.
    hit = KMManageDBForJM().getArchGroupIdForJob(jobId, opType, level, kind, cached);
    if (hit) {
        *out = static_cast<unsigned long>(static_cast<long>(cached));
        return 0;
    }
    // On a miss the application's configured group for this op type, level and kind is read.
    return app.getArchiveGroup(*out, static_cast<unsigned long>(opType), static_cast<unsigned long>(level), kind,
                               nullptr);
}

}  // namespace

bool JMAppMgr::getDataTargArchGrpID(long long jobId, const char* appNumber, unsigned long* archGroupId,
                                    KMOpType opType, KMBkpLevel level, bool& fromCache)
{
    // A null out pointer returns false before anything is read.
    if (archGroupId == nullptr)
        return false;
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    KMAppType appType = static_cast<KMAppType>(0);
    if (app.getAppType(appType, nullptr) != 0) {
        m_event.DebugJob("AppManager", jobId, "JMAppMgr::getDataTargArchGrpID() Failed to get appType for subclient [%s]",
                         appNumber);
        return false;
    }
    // Example: a job of any op type and level on this app type looks up the full-backup data
    // policy.
    if (static_cast<int>(appType) == kIndexAsFullAppType) {
        opType = static_cast<KMOpType>(kFullBackupOpType);
        level = static_cast<KMBkpLevel>(kFullLevel);
    }
    bool hit = false;
    const int rc = targetPolicy(app, jobId, opType, level, KM_DATA_ARCHIVE_GROUP, archGroupId, hit);
    // fromCache is only ever set true here, never cleared, so the caller must start it false.
    if (hit)
        fromCache = true;
    return rc == 0;
}

bool JMAppMgr::getDataTargArchGrpID(long long jobId, unsigned long zorbitId, unsigned long subclientId,
                                    unsigned long* archGroupId, KMOpType opType, KMBkpLevel level, bool& fromCache)
{
    if (archGroupId == nullptr)
        return false;
    // Unlike the appNumber overload, no app-type override applies here.
    ApplicationId app(zorbitId, subclientId);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    bool hit = false;
    const int rc = targetPolicy(app, jobId, opType, level, KM_DATA_ARCHIVE_GROUP, archGroupId, hit);
    if (hit)
        fromCache = true;
    return rc == 0;
}

bool JMAppMgr::getIndexTargArchGrpID(long long jobId, const char* appNumber, unsigned long* archGroupId,
                                     KMOpType opType, KMBkpLevel level, bool& fromCache)
{
    if (archGroupId == nullptr)
        return false;
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    bool hit = false;
    const int rc = targetPolicy(app, jobId, opType, level, KM_INDEX_ARCHIVE_GROUP, archGroupId, hit);
    if (hit)
        fromCache = true;
    return rc == 0;
}

bool JMAppMgr::getTargetArchGrpIDs(long long jobId, const char* appNumber, unsigned long* dataArchGroupId,
                                   unsigned long* indexArchGroupId, KMOpType opType, KMBkpLevel level,
                                   bool& fromCache)
{
    if (dataArchGroupId == nullptr || indexArchGroupId == nullptr)
        return false;
    ApplicationId app(appNumber);
    if (app.getApplicationId(nullptr) != 0)
        return false;
    bool hit = false;
    // Data first; a failure returns false before the index policy is read.
    if (targetPolicy(app, jobId, opType, level, KM_DATA_ARCHIVE_GROUP, dataArchGroupId, hit) != 0)
        return false;
    if (hit)
        fromCache = true;
    if (targetPolicy(app, jobId, opType, level, KM_INDEX_ARCHIVE_GROUP, indexArchGroupId, hit) != 0)
        return false;
    // The final fromCache is the index lookup's: a data hit followed by an index miss leaves it
    // false.
    fromCache = hit;
    return true;
}

bool JMAppMgr::getSubclientStoragePolicy(long long jobId, unsigned long subclientId,
                                         std::list<KmEntities::StoragePolicyEntity>& policies,
                                         std::list<unsigned long>& flags, bool skip)
{
    static constexpr const char* kTag = "JMAppMgr::getSubclientStoragePolicy()";
    // Both lists are cleared first, so a false return leaves them empty or partly filled.
    policies.clear();
    flags.clear();
    APP_Application app(nullptr);
    app.setWhere("id = %ld", static_cast<long>(subclientId));
    int rc = getOneRow(&app, false, -1, 0);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kTag, jobId, "Database error encountered when getting row from table [APP_Application], Error = [%s].",
                         error.c_str());
        return false;
    }
    const long data = app.getDataPtr()->dataArchGrpID;
    const long log = app.getDataPtr()->logArchGrpID;
    ArchGroup policy(nullptr);
    // Ids below 2 are not queried. Example: data 5 and log 1 give "id = 5"; both below 2 return
    // true with empty lists.
    if (data >= 2 && log >= 2)
        policy.setWhere("id in (%ld, %ld)", data, log);
    else if (data >= 2)
        policy.setWhere("id = %ld", data);
    else if (log >= 2)
        policy.setWhere("id = %ld", log);
    else
        return true;
    rc = kmdb::forEachRow(policy, [&](const ArchGroup_t& row) {
        if (skip && row.id <= 1)
            return;
        // policies and flags grow in step, so the same position in both refers to one policy row.
        KmEntities::StoragePolicyEntity entity;
        entity.setint64(0, 0, row.id);
        entity.setstring(1, 0, row.name);
        policies.push_back(entity);
        flags.push_back(static_cast<unsigned long>(static_cast<long>(row.flags)));
    });
    // Only DB_NO_DATA, the end of the rows, counts as success; any other code is logged and
    // returns false.
    if (rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob(kTag, jobId, "Database error encountered when getting row from table [ArchGroup], Error = [%s].",
                     error.c_str());
    return false;
}

bool JMAppMgr::getLogArchGroupId(unsigned long subclientId, int& logArchGroupId)
{
    APP_Application app(nullptr);
    app.setWhere("id = '%d'", static_cast<int>(subclientId));
    // Any failure, including no row, returns false with logArchGroupId untouched.
    if (getOneRow(&app, false, -1, 0) != 0)
        return false;
    logArchGroupId = app.getDataPtr()->logArchGrpID;
    return true;
}

bool JMAppMgr::getSubClientListForArchGroup(int archGroupId, std::list<unsigned long>* subclientIds)
{
    // Ids of 1 or less return true without touching the list.
    if (archGroupId <= 1)
        return true;
    APP_Application app(nullptr);
    app.setIsolationType(4);
    app.setWhere("dataArchGrpID = %d OR logArchGrpID = %d", archGroupId, archGroupId);
    const int rc = kmdb::forEachRow(app, [&](const APP_Application_t& row) {
        // A null list still runs the query, so the call then only reports whether it succeeded;
        // ids are appended, never cleared.
        if (subclientIds)
            subclientIds->push_back(static_cast<unsigned long>(static_cast<long>(row.id)));
    });
    if (rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.Debug("getSubClientListForArchGroup",
                  "Error: DB error [%d] when retrieving subclients for storage policy [%d]. ErrorString[%s]", rc,
                  archGroupId, error.c_str());
    return false;
}
