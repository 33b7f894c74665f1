#pragma once
// The history configuration (support/HistoryFixture.h) with agent settings:
// subclients of more agents, and helpers that store the settings the object
// model reads as entity properties.
//
//   subclients 1005 "oracleSC" (11/29/100/200), 1006 "deletedSC" (11/33/100/201, status 0x2)
#include "support/HistoryFixture.h"

#include "objmodel/AgentPropNames.h"
#include "objmodel/ConfigProps.h"

#include <string>

namespace ap = kmobj::agentprop;
using kmobj::PropOwner;

constexpr unsigned long kMissingId = 9999;  // no subclient, instance, backup set or client has it

class AgentPropsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        addSubclient(1005, 11, 29, 100, 200, "oracleSC", 0);
        addSubclient(1006, 11, 33, 100, 201, "deletedSC", 0x2);
    }

    static void prop(PropOwner owner, unsigned long id, const char* name, const std::string& value)
    {
        ASSERT_EQ(0, kmobj::setProp(owner, id, name, kmobj::PROP_TYPE_TEXT, value, nullptr)) << name;
    }
    static void subclientProp(unsigned long id, const char* name, const std::string& value)
    {
        prop(PropOwner::Subclient, id, name, value);
    }
    static void instanceProp(unsigned long id, const char* name, const std::string& value)
    {
        prop(PropOwner::Instance, id, name, value);
    }
    static void backupSetProp(unsigned long id, const char* name, const std::string& value)
    {
        prop(PropOwner::BackupSet, id, name, value);
    }
    // A property of the client's agent of that type (its component in APP_OVUName).
    void agentProp(int clientId, int appType, const char* name, const std::string& value)
    {
        sql("INSERT INTO APP_OVUName (clientId, appTypeId) SELECT " + std::to_string(clientId) + ", " +
            std::to_string(appType) + " WHERE NOT EXISTS (SELECT 1 FROM APP_OVUName WHERE clientId = " +
            std::to_string(clientId) + " AND appTypeId = " + std::to_string(appType) + ")");
        sql("INSERT INTO APP_OVUProp (componentNameId, attrName, attrType, attrVal, created, modified, zbpId) "
            "SELECT id, '" + std::string(name) + "', 7, '" + value + "', 1600000000, 0, 0 FROM APP_OVUName "
            "WHERE clientId = " + std::to_string(clientId) + " AND appTypeId = " + std::to_string(appType));
    }
};

// A stored text that is no number: the object model's read of a number fails on it.
constexpr const char* kNotANumber = "abc";
