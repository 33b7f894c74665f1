#pragma once
// The configuration behind the snapshot and file-replication tests: a local
// zorbit with its row, clients with host names and operating systems, the
// default instance and a virtual-server instance. Each test gets a fresh
// database (both binding modes) whose local zorbit is 2; tests add their own
// subclients, backup sets and settings with the helpers below.
//
//   clients    50 "src" (src.corp, os 1), 51 "proxy-a" (proxy-a.corp),
//              52 "proxy-b" (no host name), 53 "dest" (dest.corp),
//              54 "datapath-ma" (ma.corp), 55 "fbr-ma" (fbr.corp),
//              56 "unix-src" (unix.corp, os 16)
//   instances  1 "DefaultInstanceName", 3 "vsa"
#include "support/ConfigFixture.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "objmodel/ClientApplicationList.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/SnapshotSettingNames.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace replfx {

constexpr int kSrc = 50, kProxyA = 51, kProxyB = 52, kDest = 53, kDataPathMA = 54, kFbrMA = 55, kUnixSrc = 56;
constexpr int kDefaultInstance = static_cast<int>(KM_DEFAULT_INSTANCE_ID), kVsaInstance = 3;
constexpr int kFileReplicationAgent = 84;

using testlog::allLines;
using testlog::findLine;
namespace setting = kmobj::snapsetting;

inline std::string str(long long v) { return std::to_string(v); }

inline void addClient(int id, const std::string& name, const std::string& host, int osId = 1)
{
    cfg::sql("INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId) VALUES (" + str(id) + ", " +
             cfg::q(name) + ", " + cfg::q(host) + ", " + str(osId) + ")");
}

// A backup set with its row (the set's name is its id in words).
inline void addSet(int id) { cfg::addBackupSet(id, "set" + str(id)); }

inline void subclientSetting(int subclientId, const std::string& name, const std::string& value)
{
    cfg::setSubclientProp(subclientId, name, value);
}

inline void instanceSetting(int instanceId, const std::string& name, const std::string& value)
{
    cfg::setInstanceProp(instanceId, name, value);
}

inline void setSetting(int backupSetId, const std::string& name, const std::string& value)
{
    cfg::setBackupSetProp(backupSetId, name, value);
}

// An advanced setting of the proxy choice: entity kind 3.
inline void advancedSetting(int entityId, const std::string& category, const std::string& name,
                            const std::string& value)
{
    cfg::sql("INSERT INTO APP_AdvancedSetting (entityType, entityId, category, name, value) VALUES (3, " +
             str(entityId) + ", " + cfg::q(category) + ", " + cfg::q(name) + ", " + cfg::q(value) + ")");
}

using testlog::logged;

}  // namespace replfx

class ReplicationTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        using namespace replfx;
        exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'Main Zorbit')");
        addClient(kSrc, "src", "src.corp");
        addClient(kProxyA, "proxy-a", "proxy-a.corp");
        addClient(kProxyB, "proxy-b", "");
        addClient(kDest, "dest", "dest.corp");
        addClient(kDataPathMA, "datapath-ma", "ma.corp");
        addClient(kFbrMA, "fbr-ma", "fbr.corp");
        addClient(kUnixSrc, "unix-src", "unix.corp", 16);
        cfg::addInstance(kDefaultInstance, "DefaultInstanceName");
        cfg::addInstance(kVsaInstance, "vsa");
    }
};
