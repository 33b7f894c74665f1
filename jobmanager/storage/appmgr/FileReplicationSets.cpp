// The replication sets whose destination is a client and the source backup
// set behind a replication set.
#include "jobmanager/JMAppMgr.h"

#include "Db/Cursor/JMGetBackupSetForRepSet.h"
#include "Db/Proc/GetFRsetsWithDestClient.h"
#include "objmodel/ClientApplicationList.h"
#include "platform/db/DBtable.h"

#include <list>
#include <string>

namespace {

const char* const kTag = "AppManager";
constexpr unsigned long kFileReplicationAgent = 84;
constexpr int kAgentTypesMode = 1;

}  // namespace

bool JMAppMgr::isDestinationFLRClient(unsigned long clientId, std::vector<unsigned long>& repsetIds,
                                      std::vector<unsigned long>* sourceBackupSetIds, DBtran* tran)
{
    std::list<unsigned long> types;
    std::list<std::string> names;
    if (ClientApplicationList().getApplicationTypes(types, names, clientId, tran, kAgentTypesMode) != 0)
        return false;
    repsetIds.clear();
    if (sourceBackupSetIds)
        sourceBackupSetIds->clear();
    for (unsigned long type : types) {
        if (type != kFileReplicationAgent)
            continue;
        GetFRsetsWithDestClient proc(nullptr);
        proc.setValues(static_cast<int>(clientId));
        int count = 0;
        int rc;
        while ((rc = getNextRow(&proc, &count, -1, 0)) == 0) {
            const unsigned long repsetId =
                static_cast<unsigned long>(static_cast<long>(proc.getDataPtr()->backupSetId));
            repsetIds.push_back(repsetId);
            if (!sourceBackupSetIds)
                continue;
            KMAppType sourceType{};
            unsigned long sourceSet = 0, sourceSubclient = 0;
            if (getBackupsetInfoForRepset(0, repsetId, sourceType, sourceSet, sourceSubclient))
                sourceBackupSetIds->push_back(sourceSet);
        }
        if (rc != DB_NO_DATA)
            m_event.DebugJob("JMAppMgr::isDestinationFLRClient()", 0,
                             "Database error encountered when opening cursor [GetFRsetsWithDestClient], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
        proc.closeCursor();
    }
    return !repsetIds.empty();
}

bool JMAppMgr::getBackupsetInfoForRepset(long long jobId, unsigned long repsetId, KMAppType& appType,
                                         unsigned long& backupSetId, unsigned long& subclientId)
{
    JMGetBackupSetForRepSet cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues(static_cast<int>(repsetId));
    const int rc = getOneRow(&cursor, false, -1, 0);
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(2, kTag, jobId, "JMAppMgr::getBackupsetInfoForRepset(), No backupset id found for repset id [%ld]",
                         static_cast<long>(repsetId));
        return false;
    }
    if (rc != 0) {
        m_event.DebugJob(kTag, jobId,
                         "JMAppMgr::getBackupsetInfoForRepset(), Error in opening cursor JMGetBackupSetForRepSet[%ld]. [%s]",
                         static_cast<long>(repsetId), DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const JMGetBackupSetForRepSet_t* row = cursor.getDataPtr();
    if (row->subclientId == 0) {
        m_event.DebugJob(kTag, jobId, "JMAppMgr::getBackupsetInfoForRepset(), Failed to get backupset info for repset id [%ld]",
                         static_cast<long>(repsetId));
        return false;
    }
    appType = static_cast<KMAppType>(row->appTypeId);
    backupSetId = static_cast<unsigned long>(static_cast<long>(row->backupSetId));
    subclientId = static_cast<unsigned long>(static_cast<long>(row->subclientId));
    return true;
}
