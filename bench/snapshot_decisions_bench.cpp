// The snapshot decisions a backup job asks once: whether the snapshot backup
// is enabled for its subclient and through which proxy it runs, for a
// subclient among 10,000 that each carry their snapshot settings.
#include "BenchDatabase.h"
#include "jobmanager/JMAppMgr.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/SnapshotSettingNames.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kSubclients = 10000;
constexpr int kClients = 1000;
constexpr int kFirstJob = 500000;
std::string g_folder;

using bench::run;
namespace setting = kmobj::snapsetting;

std::string q(const char* text) { return std::string("'") + text + "'"; }

// Subclient i (1..10,000) of client (i - 1) / 10 + 1, agent type 33 for odd
// ids (turbo-capable) and 105 for even ones, snapshot backups enabled, its
// snap-to-tape proxy the next client, and a few settings of other kinds.
void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("snapshot_decisions");
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    const std::string subclients = std::to_string(kSubclients);
    const std::string counter = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    run("BEGIN");
    run("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'Main')");
    run("INSERT INTO APP_InstanceName (id, name) VALUES (1, 'DefaultInstanceName')");
    run("INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBackupSet')");
    run(counter + std::to_string(kClients + 1) +
        ") INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId) "
        "SELECT i, 'client' || i, 'client' || i || '.corp', 1 FROM n");
    run(counter + subclients +
        ") INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, (i - 1) / 10 + 1, CASE WHEN i % 2 = 1 THEN 33 ELSE 105 END, 1, 1, 'subclient ' || i FROM n");
    const struct {
        const char* name;
        const char* value;
    } props[] = {{setting::kEnableSnapBackups, "'1'"},
                 {setting::kSnapCopyToTapeProxy, "CAST((i - 1) / 10 + 2 AS TEXT)"},
                 {setting::kSnapCopyToTapeUseSource, "'0'"},
                 {setting::kSnapEngine, "'3'"},
                 {"Job Priority", "'5'"},
                 {kmobj::prop::kFirstTurboJobId, "'0'"}};
    for (const auto& p : props)
        run(counter + subclients +
            ") INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) "
            "SELECT i, " + q(p.name) + ", 7, " + p.value + ", 0, 0 FROM n");
    // Every job carries its data-path media agent.
    run(counter + subclients + ") INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT " +
        std::to_string(kFirstJob) + " + i, 2, 4 FROM n");
    run(counter + subclients +
        ") INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt) "
        "SELECT " + std::to_string(kFirstJob) + " + i, 2, 71, 'DataPathMA', 7 FROM n");
    run("COMMIT");
    run("ANALYZE");
}

void BM_IsSnapBackupEnabled(benchmark::State& state)
{
    JMAppMgr app;
    int i = 0;
    for (auto _ : state) {
        const unsigned long subclient = 1 + i % kSubclients;
        if (!app.isSnapBackupEnabled(kFirstJob + i, 0, subclient, nullptr))
            state.SkipWithError("snapshot backup not enabled");
        i = (i + 7919) % kSubclients;
    }
}
BENCHMARK(BM_IsSnapBackupEnabled)->Unit(benchmark::kMicrosecond);

// The configured proxy resolves; neither advanced setting is set, so the
// job's data-path option is deleted (a write) on each call.
void BM_GetSnapBackupProxyConfiguation(benchmark::State& state)
{
    JMAppMgr app;
    int i = 0;
    for (auto _ : state) {
        const unsigned long subclient = 1 + i % kSubclients;
        std::string name;
        unsigned long proxy = 0;
        bool useSource = true;
        const bool snapTape = false;
        if (!app.getSnapBackupProxyConfiguation(kFirstJob + 1 + i % kSubclients, static_cast<KMOpType>(4),
                                                static_cast<KMAppType>(33), nullptr, 0, snapTape, subclient, name,
                                                proxy, useSource, nullptr, nullptr))
            state.SkipWithError("no proxy");
        benchmark::DoNotOptimize(proxy);
        i = (i + 7919) % kSubclients;
    }
}
BENCHMARK(BM_GetSnapBackupProxyConfiguation)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setUpDatabase();
    // A host logs at its usual level into its file.
    EvDebug::setLogFile(g_folder + "/jm.log");
    EvDebug::setLogLevel(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EvDebug::setLogFile("");
    bench::closeAndRemove(g_folder);
    return 0;
}
