#pragma once
// One application (subclient) of the configuration, named by the zorbit it
// belongs to and its id. getApplicationId loads the application's row; the
// ids it carries, and the names read through it, are those of that row.
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMDate.h"
#include "objmodel/KMZorbit.h"
#include "platform/records/ObjectRecords.h"
#include "platform/records/KMTypes.h"

#include <memory>
#include <string>

class ApplicationId {
public:
    ApplicationId(unsigned long long zorbitId, unsigned long long appId) : m_zorbitId(zorbitId), m_appId(appId) {}
    // The subclient named by all its ids: getApplicationId loads it only
    // when its row has that client, agent type, instance and backup set.
    ApplicationId(unsigned long long zorbitId, unsigned long long clientId, unsigned long long appType,
                  unsigned long long instanceId, unsigned long long backupSetId, unsigned long long subclientId)
        : m_zorbitId(zorbitId), m_appId(subclientId), m_matchAll(true), m_clientId(clientId), m_instanceId(instanceId),
          m_backupSetId(backupSetId), m_appTypeId(appType)
    {
    }
    // From the application number, "zorbit:application"; a text that is not
    // one names no application (both ids 0).
    explicit ApplicationId(const char* appNumber);
    explicit ApplicationId(const std::string& appNumber) : ApplicationId(appNumber.c_str()) {}

    // Loads the application's row. 0 when loaded; otherwise the database code
    // (100: no such application) and nothing loaded. tran: a DBtran* or null.
    int getApplicationId(void* tran);
    bool isLoaded() const { return m_loaded; }

    unsigned long long getZorbitId() const { return m_zorbitId; }
    unsigned long long getAppId() const { return m_appId; }
    // Of the loaded row; 0 until loaded.
    unsigned long getClientId() const { return m_clientId; }
    unsigned long getInstanceId() const { return m_instanceId; }
    unsigned long getBackupSetId() const { return m_backupSetId; }
    unsigned long getAppTypeId() const { return m_appTypeId; }

    // Names of the loaded application: 0 with name set; otherwise 100 (not
    // loaded, or the named row is missing) or the database code, and name
    // unchanged. tran: a DBtran* or null.
    int getSubclientName(std::string& name) const;
    int getBackupSetName(std::string& name, void* tran) const;
    int getClientName(std::string& name, void* tran) const;

    // ---- as the job manager's bookkeeping asks for them ----
    // 0 with the application id once loaded; otherwise 100.
    int getAppId(unsigned long& appId, void* tran) const;
    // The application number, "zorbit:application".
    std::string toString(void* tran) const;
    // The subclient of a loaded application, owned by this handle (copies of
    // the handle share it); null until loaded, and for an uninstalled
    // subclient (status bit 0x4), which has no configuration.
    SubclientConf* getSubclient(void* tran);

    // The other entities of a loaded application, owned by this handle; null
    // until loaded. The zorbit is null when it has no configuration row.
    KMZorbit* getZorbit(void* tran);
    KMClient* getClient(void* tran);
    BackupSet* getBackupSet(void* tran);
    Instance* getInstance(void* tran);
    KMApplicationType* getApplicationType(void* tran);
    // The data storage policy of the loaded application (its row's
    // dataArchGrpID); 100 until loaded (or the row is gone), else the
    // database code, policyId untouched.
    int getDataArchiveGroup(unsigned long& policyId, void* tran = nullptr) const;
    // Points the loaded application's data and log storage policies
    // elsewhere; 100 until loaded (or the row is gone), else 0 or the code.
    int updateArchiveGroups(unsigned long dataPolicyId, unsigned long logPolicyId, void* tran = nullptr);
    // The agent type of the loaded application; 100 until loaded.
    int getAppType(KMAppType& type, void* tran) const;
    // The command text of a pre- or post-command property of the loaded
    // application's subclient (KM_PRECOMMAND_* / KM_POSTCOMMAND_*,
    // objmodel/AgentPropNames.h): 0 with the text (empty when none
    // is configured); 100 until loaded; KM_PROP_NOT_FOUND for a name that
    // is not one of those properties.
    int getPreCommand(const char* property, std::string& text, void* tran) const;
    int getPostCommand(const char* property, std::string& text, void* tran) const;
    // The storage policy (archive group) of that kind that a job of the
    // application writes to, read from its configuration row at each call:
    // - KM_DATA_ARCHIVE_GROUP: the data policy (dataArchGrpID); a subclient
    //   without one (below 2) that has a log policy (logArchGrpID), a
    //   log-only subclient, writes everything to its log policy;
    // - KM_INDEX_ARCHIVE_GROUP: the index goes with the data, so the same
    //   policy as the data kind.
    // The operation type and backup level do not change the answer: the
    // configuration keeps one data and one log policy per subclient, for
    // every kind of job. 0 with id set; 100 until loaded (or when the row is
    // gone); KM_PROP_NOT_FOUND when the subclient has no policy (both below
    // 2); KM_PROP_BAD_VALUE for another kind; else the database code.
    int getArchiveGroup(unsigned long& id, unsigned long opType, unsigned long level, int kind, void* tran) const;
    // The identity record: ids in order zorbit, application, client,
    // instance, backup set, agent type (the rest 0); texts: the subclient
    // name. All 0 until loaded.
    AppIdInfo getAppIdInfo() const;

    // The full-backup cycle number and the non-full one (the cycle number
    // sequence), kept as the subclient's properties; never set reads as 0.
    // 0 or a database code; 100 on a handle that is not loaded. An increment
    // without a transaction is one unit of its own.
    int getFullBackupCycleNum(unsigned long& number, void* tran);
    int incrementFullBackupCycleNum(void* tran);
    int getNonFullBackupCycleNum(unsigned long& number, void* tran);
    int setNonFullBackupCycleNum(const unsigned long& number, void* tran);
    int incrementNonFullBackupCycleNum(void* tran);

    // Backup reference times, one per type (1 full, 2 incremental, further
    // types by bit), kept as the subclient's properties. A time never set
    // reads as 0. Removing one records the reason of the change. Each
    // returns 0 or a database code; 100 on a handle that is not loaded.
    int addBackupTime(const BackupRefTime& time, void* tran);
    int getBackupTime(int type, BackupRefTime& time, void* tran);
    int removeBackupTime(int type, KMClearReason reason, void* tran);
    int getReasonForClearBackupTime(KMClearReason& reason, void* tran);
    int setReasonForClearBackupTime(KMClearReason reason, void* tran);

    // The last job of each backup level (1 full, 2 incremental, 64 synthetic
    // full); snapshot selects the set kept for snapshot backups. An id never
    // set reads as 0.
    int getBackupJobId(int level, bool snapshot, unsigned long& jobId, void* tran);
    int updateBackupJobId(int level, bool snapshot, unsigned long jobId, void* tran);
    int removeBackupJobId(int level, bool snapshot, void* tran);

private:
    unsigned long long m_zorbitId;
    unsigned long long m_appId;
    bool m_loaded = false;
    bool m_matchAll = false;  // the row must also have the ids given
    unsigned long m_clientId = 0;
    unsigned long m_instanceId = 0;
    unsigned long m_backupSetId = 0;
    unsigned long m_appTypeId = 0;
    std::string m_subclientName;
    std::shared_ptr<SubclientConf> m_subclient;
    std::shared_ptr<KMZorbit> m_zorbit;
    std::shared_ptr<KMClient> m_client;
    std::shared_ptr<BackupSet> m_backupSet;
    std::shared_ptr<Instance> m_instance;
    std::shared_ptr<KMApplicationType> m_appType;
};
