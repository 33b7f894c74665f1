#pragma once
// The object model's query adapters. Each is built empty on the caller's
// stack; the queries they answer come with the callers that need them.
#include "platform/db/App_ExecuteSP.h"
#include "platform/joberror/App_JobErrorControlManager.h"
#include "platform/db/AdaptersBase.h"
#include "platform/opwindow/OperationWindowRule.h"
#include "objmodel/VSAJobLink.h"
#include "platform/msg/AppEnums.h"
#include "platform/msg/Messages.h"
#include "platform/records/ObjectRecords.h"

#include <list>
#include <string>
#include <vector>

class EvMessageContainer;

class InstanceByName : public AdaptersBase {
public:
    InstanceByName() = default;
    ~InstanceByName() override = default;

    // The instance of that name (without case) of the client's agent of that
    // type, into instanceId (may be null): 1 when found, 0 when the client
    // has none of that name, else the database code.
    int getInstanceId(unsigned long clientId, unsigned long appType, const std::string& name,
                      unsigned long* instanceId, void* tran);
};

class ApplicationTypeNameFromId : public AdaptersBase {
public:
    ApplicationTypeNameFromId() = default;
    ~ApplicationTypeNameFromId() override = default;

    // The agent type's display name (App_ovuType): 0 with it; otherwise 100
    // (no such type) or the database code, name unchanged.
    int getApplicationTypeName(int appType, std::string& name, void* tran);
};

class OracleRacInstance : public AdaptersBase {
public:
    OracleRacInstance() = default;
    ~OracleRacInstance() override = default;

    // Appends the nodes of the RAC instance (objmodel/StreamSettingNames.h),
    // each with its node key first and its node id third, in the order they
    // were added: 0, also for none; KM_PROP_NOT_FOUND for an instance
    // without a configuration row; KM_PROP_BAD_VALUE at an entry that is not
    // "<node key>,<node id>", with what came before it appended.
    int getRacInstanceList(unsigned long instanceId, std::list<OracleRacInstanceInfo>& nodes, void* tran);
};

class SubclientHelper : public AdaptersBase {
public:
    SubclientHelper() = default;
    ~SubclientHelper() override = default;

    // Configures the DDR replication set a snapshot subclient is tied to
    // (its "DDR Replication Set" setting, SnapshotSettingNames.h): sets
    // option bit 0x10000 (DDR) of the set, keeping its other bits, and marks
    // its snapshot-engine association valid; both or neither, on the
    // caller's transaction or in one of its own. 0 when configured, the
    // message untouched. Otherwise the message gets one of the ids below
    // with the subclient id as its one argument: kDDRNoSubclientMessage
    // (KM_PROP_NOT_FOUND: no such subclient), kDDRNoRepsetMessage
    // (KM_PROP_NOT_FOUND: no DDR replication set, or one that does not
    // exist), kDDRConfigFailedMessage (KM_PROP_BAD_VALUE for a stored value
    // that is no number, else the database code).
    int configRepsetForDDRSnapSubclient(int subclientId, EvMessageContainer& message, void* tran);

    static constexpr int kDDRNoSubclientMessage = 0x2C00A1;
    static constexpr int kDDRNoRepsetMessage = 0x2C00A2;
    static constexpr int kDDRConfigFailedMessage = 0x2C00A3;
};

class SharePointWebSitePlanPolicyAssociation : public AdaptersBase {
public:
    SharePointWebSitePlanPolicyAssociation() = default;
    ~SharePointWebSitePlanPolicyAssociation() override = default;

    // Appends the member servers of an Office 365 SharePoint pseudo-client
    // (its "O365 SharePoint Member Servers" property, a comma-separated list
    // of client ids), each a KmEntities::ClientEntity with (0, 0) its id and
    // (1, 1) its name (empty for an id that names no client). The flag is
    // the platform's. KM_PROP_NOT_FOUND when none are recorded,
    // KM_PROP_BAD_VALUE for an entry that is not a number (nothing appended);
    // error says why.
    int GetO365SharePointMemberServers(unsigned long pseudoClientId, std::vector<KmEntities::ClientEntity>& members,
                                       std::string& error, int flag);
};

class ConfigurationPolicy : public AdaptersBase {
public:
    ConfigurationPolicy() = default;
    ~ConfigurationPolicy() override = default;

    // The nodes associated with the policy of that id, type and agent policy
    // type (APP_ConfigurationPolicy, APP_ConfigurationPolicyNode), as an
    // Ovu::GetNodesAssociatedForConfigurationPolicyResp text: (1, 1) one
    // KmEntities::ClientEntity per node, (0, 0) its client id, in the order
    // they were associated; no list when it has none. KM_PROP_NOT_FOUND for
    // no such policy, else 0 or the database code (xml untouched).
    int getNodesAssociatedForConfigurationPolicy(unsigned long policyId, Ovu::ConfigurationPolicyType type,
                                                 Ovu::OVUConfigurationPolicyType agentType, std::string& xml,
                                                 void* tran);
};

class VSASiteReplication : public AdaptersBase {
public:
    VSASiteReplication() = default;
    ~VSASiteReplication() override = default;

    // Appends the records of the replication the query names by its GUID
    // (2, 2), or else of the virtual-server subclient of its object (10, 25),
    // by replication id: (1, 1) id, (2, 2) GUID, (3, 6) source VM GUID,
    // (10, 25) subclient, (17, 44) status, 53 fail-over state, and when
    // recorded (14, 32) last restore time and 23 destination VM GUID.
    // 0 (also when there is none); DB_BAD_INPUT for a query that names
    // neither; else the database code. error: why, on failure.
    int getSiteReplication(const App::VSAReplicationInfo& query, std::vector<App::VSAReplicationInfo>& records,
                           std::string& error, void* tran);
    // Rewrites the records by their id (1, 1): the GUID (2, 2), last restore
    // time (14, 32) and status (17, 44) that a record has set; what it does
    // not set stays. All or nothing, on the caller's transaction or in one
    // of its own; a record without an id is DB_BAD_INPUT, an id with no row
    // DB_NO_DATA. error: why, on failure.
    int setSiteReplication(const std::vector<App::VSAReplicationInfo>& records, std::string& error, void* tran);
};

class AdvancedSettingsHelper : public AdaptersBase {
public:
    AdvancedSettingsHelper() = default;
    ~AdvancedSettingsHelper() override = default;

    // A switch among the advanced settings of an entity (APP_AdvancedSetting:
    // the entity's type and id, the setting's category and name; names and
    // categories compare without case). 0 with value set ("1" or "true" on,
    // "0" or "false" off, without case); KM_PROP_NOT_FOUND when the entity
    // has no such setting, KM_PROP_BAD_VALUE for another text (value
    // untouched on both), else the database code.
    int get(unsigned long entityId, int entityType, const char* name, const char* category, bool& value, void* tran);
};

class ClientFromInstanceId : public AdaptersBase {
public:
    ClientFromInstanceId() = default;
    ~ClientFromInstanceId() override = default;

    // The client whose agent holds the instance (an application of that
    // instance): 0 with clientId set; 100 when no application has it, else
    // the database code; clientId untouched on failure.
    int getClientId(unsigned long instanceId, unsigned long& clientId, void* tran);
};

class ComponentLookup : public AdaptersBase {
public:
    ComponentLookup() = default;
    ~ComponentLookup() override = default;

    bool flag() const { return m_flag; }
    unsigned long long value() const { return m_value; }

private:
    bool m_flag = false;
    unsigned long long m_value = 0;
};

class ContentIndexEngine : public ComponentLookup {
public:
    explicit ContentIndexEngine(unsigned long cloudId) : m_cloudId(cloudId) {}
    ~ContentIndexEngine() override = default;

    unsigned long long getCloudId() const { return m_cloudId; }

    // The content-indexing clouds of a zorbit (0: every zorbit) into ids and
    // names (emptied first), paired by position, in the order they were
    // added. 0, or the database code with errorText set.
    int getCloudList(std::vector<long long>& ids, std::vector<std::string>& names, unsigned long zorbitId,
                     std::string& errorText, void* tran);
    // The clients of this engine's cloud and their flag words (bit 4: the
    // client serves the cloud), paired by position, in the order they were
    // added; emptied first. 0, or the database code with errorText set.
    int getCloudClientList(std::vector<long long>& clientIds, std::vector<long long>& flags, std::string& errorText,
                           void* tran);

private:
    unsigned long long m_cloudId;
};
