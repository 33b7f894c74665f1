// The replication sets whose destination is a client, the source backup set
// behind a replication set, a set's destination machine and the
// consistency-point backups of a source backup set.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"

#include "Db/Cursor/JMGetBackupSetForRepSet.h"
#include "Db/KMDBRows.h"
#include "Db/Proc/GetFRsetsWithDestClient.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/KMDate.h"
#include "platform/db/DBtable.h"

#include <list>
#include <string>

namespace {

// Only agent types equal to this value make isDestinationFLRClient look up the replication sets of
// the client.
constexpr unsigned long kFileReplicationAgent = 84;
constexpr int kAgentTypesMode = 1;

}  // namespace

// Returns true when at least one replication set names clientId as its destination. The client's
// agent types are read first. If that read fails, the method returns false before it touches
// either output, so repsetIds and sourceBackupSetIds keep whatever the caller passed in.
bool JMAppMgr::isDestinationFLRClient(unsigned long clientId, std::vector<unsigned long>& repsetIds,
                                      std::vector<unsigned long>* sourceBackupSetIds, DBtran* tran)
{
    std::list<unsigned long> types;
    std::list<std::string> names;
    if (ClientApplicationList().getApplicationTypes(types, names, clientId, tran, kAgentTypesMode) != 0)
        return false;
    // Both outputs are cleared only after the type read succeeds, so ids from an earlier call are
    // dropped before any new ones are added.
    repsetIds.clear();
    if (sourceBackupSetIds)
        sourceBackupSetIds->clear();
    for (unsigned long type : types) {
        if (type != kFileReplicationAgent)
            continue;
        GetFRsetsWithDestClient proc(nullptr);
        proc.setValues(static_cast<int>(clientId));
        // Each row adds its set id to repsetIds. The source backup set is looked up only when the
        // caller passed sourceBackupSetIds, and a set whose lookup fails is left out. So
        // sourceBackupSetIds can be shorter than repsetIds, and the two lists need not line up by
        // position.
        const int rc = kmdb::forEachRow(proc, [&](const GetFRsetsWithDestClient_t& row) {
            const unsigned long repsetId = static_cast<unsigned long>(static_cast<long>(row.backupSetId));
            repsetIds.push_back(repsetId);
            if (!sourceBackupSetIds)
                return;
            KMAppType sourceType{};
            unsigned long sourceSet = 0, sourceSubclient = 0;
            if (getBackupsetInfoForRepset(0, repsetId, sourceType, sourceSet, sourceSubclient))
                sourceBackupSetIds->push_back(sourceSet);
        });
        // A full walk of the rows ends with DB_NO_DATA. Any other code is logged, and the ids
        // gathered before the error stay in repsetIds.
        if (rc != DB_NO_DATA)
            m_event.DebugJob("JMAppMgr::isDestinationFLRClient()", 0,
                             "Database error encountered when opening cursor [GetFRsetsWithDestClient], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
    }
    return !repsetIds.empty();
}

// Reads one row of the set-to-backup-set cursor for repsetId and fills all three outputs from it.
// On any failure the outputs are left untouched and false is returned. jobId only tags the log
// lines; isDestinationFLRClient passes 0.
bool JMAppMgr::getBackupsetInfoForRepset(long long jobId, unsigned long repsetId, KMAppType& appType,
                                         unsigned long& backupSetId, unsigned long& subclientId)
{
    JMGetBackupSetForRepSet cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues(static_cast<int>(repsetId));
    const int rc = getOneRow(&cursor, false, -1, 0);
    // A missing row is logged at level 2, while a cursor error below is logged at the default
    // level.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "JMAppMgr::getBackupsetInfoForRepset(), No backupset id found for repset id [%ld]",
                         static_cast<long>(repsetId));
        return false;
    }
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getBackupsetInfoForRepset(), Error in opening cursor JMGetBackupSetForRepSet[%ld]. [%s]",
                         static_cast<long>(repsetId), DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const JMGetBackupSetForRepSet_t* row = cursor.getDataPtr();
    // A row whose subclient id is 0 counts as no backup set for the repset.
    if (row->subclientId == 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "JMAppMgr::getBackupsetInfoForRepset(), Failed to get backupset info for repset id [%ld]",
                         static_cast<long>(repsetId));
        return false;
    }
    appType = static_cast<KMAppType>(row->appTypeId);
    backupSetId = static_cast<unsigned long>(static_cast<long>(row->backupSetId));
    subclientId = static_cast<unsigned long>(static_cast<long>(row->subclientId));
    return true;
}

// A referenceTime of 0 leaves the set without a reference time. Any other value is applied through
// setRefTime before the host is read. Unlike getDestinationMachineForReplicationSet, this method
// accepts a host id of 0 and returns it as client 0.
bool JMAppMgr::getRepsetDestinationMachine(unsigned long repsetId, long referenceTime, unsigned long& destClientId)
{
    FileReplicationBackupSet set(repsetId);
    if (referenceTime != 0)
        set.setRefTime(KMDate(referenceTime));
    int host = 0;
    if (set.getDestinationHostId(host, nullptr) != 0)
        return false;
    destClientId = static_cast<unsigned long>(static_cast<long>(host));
    return true;
}

bool JMAppMgr::getDestinationMachineForReplicationSet(long long jobId, unsigned long repsetId, std::string& clientName,
                                                      unsigned long& clientId)
{
    int host = 0;
    // A host id of 0 is rejected in the same way as a failed read.
    if (FileReplicationBackupSet(repsetId).getDestinationHostId(host, nullptr) != 0 || host == 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getDestinationMachineForReplicationSet(), Failed to get destination client for "
                         "repset id [%ld]",
                         static_cast<long>(repsetId));
        return false;
    }
    // clientId is written before the name lookup. If getKMClientName then fails, the caller gets
    // false with clientId already filled.
    clientId = static_cast<unsigned long>(static_cast<long>(host));
    return getKMClientName(clientId, clientName, true);
}

// True only when the flag read succeeds and the flag is set. A failed read gives the same answer
// as a cleared flag.
bool JMAppMgr::isBackupConsistencyPoint(unsigned long repsetId)
{
    bool on = false;
    return FileReplicationBackupSet(repsetId).isBackupConsistencyPoint(on, nullptr) == 0 && on;
}

bool JMAppMgr::getFLRRepsetIdForConsistencyPointBackup(long long jobId, unsigned long backupSetId,
                                                       unsigned long& repsetId)
{
    // A repset id of 0 counts as success here, while getSourceMachineForConsistencyPointBackup
    // rejects it.
    if (FsBackupSet(backupSetId).getFLRrepSetId(repsetId, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getFLRRepsetIdForConsistencyPointBackup(), Failed to get repset id for backupset "
                         "id [%ld]",
                         static_cast<long>(backupSetId));
        return false;
    }
    return true;
}

// Goes from the backup set to its replication set, then returns that set's destination host as
// clientId and its name in clientName. Either id being 0 fails the call.
bool JMAppMgr::getSourceMachineForConsistencyPointBackup(long long jobId, unsigned long backupSetId,
                                                         std::string& clientName, unsigned long& clientId)
{
    unsigned long repsetId = 0;
    if (FsBackupSet(backupSetId).getFLRrepSetId(repsetId, nullptr) != 0 || repsetId == 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getSourceMachineForConsistencyPointBackup(), Failed to get repset id for "
                         "backupset id [%ld]",
                         static_cast<long>(backupSetId));
        return false;
    }
    int host = 0;
    if (FileReplicationBackupSet(repsetId).getDestinationHostId(host, nullptr) != 0 || host == 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "JMAppMgr::getSourceMachineForConsistencyPointBackup(), Failed to get destination client for "
                         "repset id [%ld] and backupset id [%ld]",
                         static_cast<long>(repsetId), static_cast<long>(backupSetId));
        return false;
    }
    // As in getDestinationMachineForReplicationSet, clientId is filled even if the name lookup
    // then fails.
    clientId = static_cast<unsigned long>(static_cast<long>(host));
    return getKMClientName(clientId, clientName, true);
}
