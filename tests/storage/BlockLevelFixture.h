#pragma once
// Subclient properties and task options on top of the storage-policy
// configuration (subclients 1001..1006 of client 20, 1006 uninstalled), for
// the block-level, replication and deduplication tests.
#include "StoragePolicyFixture.h"

#include "objmodel/StoragePropNames.h"
#include "platform/task/EvTask.h"

#include <string>

class BlockLevelTest : public StoragePolicyTest {
protected:
    void SetUp() override
    {
        StoragePolicyTest::SetUp();
        EvTask::clearStoredOptions();
    }
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        StoragePolicyTest::TearDown();
    }
    // A current property row of the subclient, the value as text.
    void setProp(int subclientId, const std::string& name, const std::string& value)
    {
        std::string quoted;
        for (char c : value)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        std::string quotedName;
        for (char c : name)
            quotedName += c == '\'' ? std::string("''") : std::string(1, c);
        exec("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
             std::to_string(subclientId) + ", '" + quotedName + "', 1, '" + quoted + "', 1, 0)");
    }
};
