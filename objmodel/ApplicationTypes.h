#pragma once
// Agent types with properties of their own, built from the agent type id.
#include "objmodel/Entities.h"

class ApplicationTypeFS : public KMApplicationType {
public:
    explicit ApplicationTypeFS(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    ApplicationTypeFS(unsigned long clientId, unsigned long appTypeId) : KMApplicationType(clientId, appTypeId) {}
    ~ApplicationTypeFS() override = default;

    // Whether archiving is enabled for the client's agent: its current
    // "Enable Archive" property is a non-zero number (none: false, 0).
    int isEnableArchiveProperties(bool& enabled, void* tran);
    // The client's agent's limit on stub recoveries run at once (its "Max
    // Simultaneous Stub Recoveries" property); KM_PROP_NOT_FOUND when unset.
    int getMaxSimultStubRecoveries(int& maxRecoveries, void* tran);
    // Which file-system agent the client has: the lowest of the file-system
    // agent types (kFileSystemAppTypes) among its installed subclients.
    // 0 with appType set and text the agent type's name (empty when it has
    // none); otherwise KM_PROP_NOT_FOUND (no file-system agent) or the
    // database code, appType untouched and text saying why.
    int getFSAppTypeNumber(unsigned long clientId, KMAppType& appType, std::string& text, void* tran);
};

// The file-system agent types: Unix and Windows.
constexpr int kFileSystemAppTypes[] = {29, 33};

class ApplicationTypeSRM : public ApplicationTypeFS {
public:
    explicit ApplicationTypeSRM(unsigned long appTypeId) : ApplicationTypeFS(appTypeId) {}
    ~ApplicationTypeSRM() override = default;
};

class ApplicationTypeOsmineDB : public KMApplicationType {
public:
    explicit ApplicationTypeOsmineDB(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    // The Exchange database agent of a client.
    ApplicationTypeOsmineDB(unsigned long clientId, unsigned long appTypeId) : KMApplicationType(clientId, appTypeId) {}
    ~ApplicationTypeOsmineDB() override = default;

    // The Exchange version of the client's DAG; KM_PROP_NOT_FOUND, version
    // untouched, when none is recorded.
    int getDAGExchVersion(unsigned long& version, void* tran);
    // Backup options of the agent (never set: false).
    int isUseSnapshotWriter(bool& on, void* tran);
    int isBackupFromReplica(bool& on, void* tran);
    int isContinueFromReplicaAfterFallover(bool& on, void* tran);
};

class ApplicationTypeMSSQL : public KMApplicationType {
public:
    explicit ApplicationTypeMSSQL(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    ~ApplicationTypeMSSQL() override = default;
};

class ApplicationTypeSinglex : public KMApplicationType {
public:
    explicit ApplicationTypeSinglex(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    ~ApplicationTypeSinglex() override = default;
};

class ApplicationTypeExchangeSinglex : public ApplicationTypeSinglex {
public:
    explicit ApplicationTypeExchangeSinglex(unsigned long appTypeId) : ApplicationTypeSinglex(appTypeId) {}
    ~ApplicationTypeExchangeSinglex() override = default;
};

class ApplicationTypeAzureActiveDirectory : public ApplicationTypeExchangeSinglex {
public:
    explicit ApplicationTypeAzureActiveDirectory(unsigned long appTypeId) : ApplicationTypeExchangeSinglex(appTypeId) {}
    ~ApplicationTypeAzureActiveDirectory() override = default;
};

class ApplicationTypeDistributedSystem : public KMApplicationType {
public:
    explicit ApplicationTypeDistributedSystem(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    ~ApplicationTypeDistributedSystem() override = default;
};
