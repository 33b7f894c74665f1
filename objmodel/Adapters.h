#pragma once
// The object model's query adapters. Each is built empty on the caller's
// stack; the queries they answer come with the callers that need them.
#include "platform/db/App_ExecuteSP.h"
#include "platform/joberror/App_JobErrorControlManager.h"
#include "platform/db/AdaptersBase.h"
#include "platform/opwindow/OperationWindowRule.h"
#include "objmodel/VSAJobLink.h"
#include "platform/records/ObjectRecords.h"

#include <list>

class InstanceByName : public AdaptersBase {
public:
    InstanceByName() = default;
    ~InstanceByName() override = default;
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
};

class SharePointWebSitePlanPolicyAssociation : public AdaptersBase {
public:
    SharePointWebSitePlanPolicyAssociation() = default;
    ~SharePointWebSitePlanPolicyAssociation() override = default;
};

class ConfigurationPolicy : public AdaptersBase {
public:
    ConfigurationPolicy() = default;
    ~ConfigurationPolicy() override = default;
};

class VSASiteReplication : public AdaptersBase {
public:
    VSASiteReplication() = default;
    ~VSASiteReplication() override = default;
};

class AdvancedSettingsHelper : public AdaptersBase {
public:
    AdvancedSettingsHelper() = default;
    ~AdvancedSettingsHelper() override = default;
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

private:
    unsigned long long m_cloudId;
};
