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
    // The SRM agent of a client.
    ApplicationTypeSRM(unsigned long clientId, unsigned long appTypeId) : ApplicationTypeFS(clientId, appTypeId) {}
    ~ApplicationTypeSRM() override = default;

    // The proxy client that runs the agent's jobs (its "SRM Proxy Client Id"
    // property; 0 when it runs them itself): 0 with proxyClientId set;
    // KM_PROP_NOT_FOUND when none is recorded, KM_PROP_BAD_VALUE when not a
    // number, else the database code, proxyClientId untouched.
    int getProxyClientId(unsigned long& proxyClientId, void* tran = nullptr);
    // Whether the client is an SRM proxy agent (its "SRM Proxy Agent" flag);
    // when it is and its "SRM Proxy Agent Type" is recorded, appType (may be
    // null) becomes that type. Results as getAgentFlag.
    int isSRMproxyAgent(bool& isProxy, KMAppType* appType, void* tran);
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
    // The SQL Server agent of a client.
    ApplicationTypeMSSQL(unsigned long clientId, unsigned long appTypeId) : KMApplicationType(clientId, appTypeId) {}
    ~ApplicationTypeMSSQL() override = default;

    // The proxies through which a cloud database engine is reached, as an
    // App::MemberServers text (the agent's "Cloud Proxy Servers" property):
    // 0 with it; KM_PROP_NOT_FOUND when not recorded, else the database code.
    int getCloudProxyServers(std::wstring& xml, void* tran);
};

class ApplicationTypeSinglex : public KMApplicationType {
public:
    explicit ApplicationTypeSinglex(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    ApplicationTypeSinglex(unsigned long clientId, unsigned long appTypeId) : KMApplicationType(clientId, appTypeId) {}
    ~ApplicationTypeSinglex() override = default;

    // The index server client of the client's agent (its "Index Server
    // Client Id" property); KM_PROP_NOT_FOUND when none is recorded,
    // KM_PROP_BAD_VALUE when not a number, id untouched.
    int getIndexServer(int& id, void* tran);
};

class ApplicationTypeExchangeSinglex : public ApplicationTypeSinglex {
public:
    explicit ApplicationTypeExchangeSinglex(unsigned long appTypeId) : ApplicationTypeSinglex(appTypeId) {}
    ApplicationTypeExchangeSinglex(unsigned long clientId, unsigned long appTypeId)
        : ApplicationTypeSinglex(clientId, appTypeId)
    {
    }
    ~ApplicationTypeExchangeSinglex() override = default;
};

class ApplicationTypeAzureActiveDirectory : public ApplicationTypeExchangeSinglex {
public:
    explicit ApplicationTypeAzureActiveDirectory(unsigned long appTypeId) : ApplicationTypeExchangeSinglex(appTypeId) {}
    // The agent of a client (its pseudo-client).
    ApplicationTypeAzureActiveDirectory(unsigned long clientId, unsigned long appTypeId)
        : ApplicationTypeExchangeSinglex(clientId, appTypeId)
    {
    }
    ~ApplicationTypeAzureActiveDirectory() override = default;

    // The clients that run the agent's jobs (its "Member Servers" property, a
    // comma-separated list of client ids) as the text of an App::MemberServers
    // (an empty list when the property is empty). KM_PROP_NOT_FOUND when none
    // is recorded, KM_PROP_BAD_VALUE for an entry that is not a number.
    int getMemberServers(std::string& xml, void* tran = nullptr);
};

class ApplicationTypeDistributedSystem : public KMApplicationType {
public:
    explicit ApplicationTypeDistributedSystem(unsigned long appTypeId) : KMApplicationType(appTypeId) {}
    ApplicationTypeDistributedSystem(unsigned long clientId, unsigned long appTypeId)
        : KMApplicationType(clientId, appTypeId)
    {
    }
    ~ApplicationTypeDistributedSystem() override = default;

    // The client through which the agent reaches the system (its "Access
    // Node" property) as the text of a KmEntities::ClientEntity, whose client
    // id (0, 0) is left out when the property is empty. KM_PROP_NOT_FOUND
    // when none is recorded, KM_PROP_BAD_VALUE when not a number.
    int getAccessNode(std::string& xml, void* tran = nullptr);
};
