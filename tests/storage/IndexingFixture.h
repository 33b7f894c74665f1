#pragma once
// The indexing configuration on top of the storage policies: index servers
// of backup set 1 (GUID kSetGuid), the GUID of subclient 1001 (kSubclientGuid),
// the index servers' clients and the index-server table.
//
//   clients      31 "idx-a" (idx-a.corp 8400/8401), 32 "idx-b" (idx-b.corp 8500/8501),
//                33 "idx-node" (node.corp), 34 "" (no name, blank.corp 8600/8601)
//   IdxDbInfo    kSetGuid: idx-a engine 1 (/db/a), idx-b engine 2 (/db/b), idx-a engine 2
//   backup set   1 "set1" GUID kSetGuid; subclients 1001..1006 belong to it
//   index server client 40: node 33, engine "Exchange Index", type 5;
//                client 41: node 31, engine "Files", type 1
#include "StoragePolicyFixture.h"

#include "platform/indexing/IndexingUtils.h"

namespace indexingfx {
constexpr const char* kSetGuid = "BS-GUID-0001";
constexpr const char* kSubclientGuid = "SC-GUID-1001";
}  // namespace indexingfx

class IndexingTest : public StoragePolicyTest {
protected:
    void SetUp() override
    {
        StoragePolicyTest::SetUp();
        I2::Utils::IdxDbInfoCache::Instance()->Clear();
        exec("INSERT INTO APP_Client (id, name, net_hostname, kmdPort, evmgrcPort) VALUES "
             "(31, 'idx-a', 'idx-a.corp', 8400, 8401), (32, 'idx-b', 'idx-b.corp', 8500, 8501), "
             "(33, 'idx-node', 'node.corp', 8400, 8401), (34, '', 'blank.corp', 8600, 8601)");
        exec(std::string("INSERT INTO APP_BackupSetName (id, name, GUID) VALUES (1, 'set1', '") + indexingfx::kSetGuid +
             "'), (2, 'set2', 'BS-GUID-0002')");
        exec(std::string("UPDATE APP_Application SET GUID = '") + indexingfx::kSubclientGuid + "' WHERE id = 1001");
        exec(std::string("INSERT INTO IdxDbInfo (dbKey, serverName, engineType, dbPath) VALUES ('") +
             indexingfx::kSetGuid + "', 'idx-a', 1, '/db/a'), ('" + indexingfx::kSetGuid + "', 'idx-b', 2, '/db/b'), ('" +
             indexingfx::kSetGuid + "', 'idx-a', 2, '/db/a')");
        exec("INSERT INTO DM2IndexServer (serverName, indexServerClientId, clientId, engineName, serverType) VALUES "
             "('exch', 40, 33, 'Exchange Index', 5), ('files', 41, 31, 'Files', 1)");
    }
    void TearDown() override
    {
        I2::Utils::IdxDbInfoCache::Instance()->Clear();
        StoragePolicyTest::TearDown();
    }
    void setSubclientSetting(int subclientId, const char* name, const std::string& value)
    {
        exec("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, modified) VALUES (" +
             std::to_string(subclientId) + ", '" + name + "', 1, '" + value + "', 0)");
    }
};
