// The proxy host of a virtual-server subclient, as the admission checks ask
// for it before every job start: 10,000 live jobs over 1,000 clients, 1,000
// virtual-server subclients whose proxy changed twice (history rows kept).
#include "BenchDatabase.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// There are 3,000 applications, three per client, and every third one (those with i % 3 == 2) is a
// virtual-server subclient of type 106.
constexpr int kClients = 1000, kSubclients = 3000;
std::string g_folder;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("vsa_proxies");
    // The log goes into the benchmark's own folder.
    EvDebug::setLogFile(g_folder + "/jm.log");
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    using bench::run;
    run("BEGIN");
    // Clients are ids 101..1100.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO APP_Client (id, name, net_hostname) SELECT 100 + i, 'client ' || i, 'client' || i || '.corp' FROM n");
    // Application i belongs to client 100 + (i - 1) / 3 + 1, so applications 1..3 are on client
    // 101. The type cycles 33, 106, 5 for i % 3 = 1, 2, 0, so 2, 5, 8 and so on are type 106.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) "
        "SELECT i, 100 + (i - 1) / 3 + 1, CASE i % 3 WHEN 0 THEN 5 WHEN 1 THEN 33 ELSE 106 END, (i - 1) / 30 + 1, 1, "
        "'sc ' || i FROM n");
    // Two earlier proxies, then the current one.
    for (const char* span : {"0, 1000", "1000, 2000", "2000, 0"})
        run(std::string("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, "
                        "modified) SELECT id, 'Virtual Server Proxy Client', 7, CAST(clientId % 1000 + 101 AS TEXT), ") +
            span + " FROM APP_Application WHERE appTypeId = 106");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMJobStats (jobId, zorbitId, opType) SELECT i, 2, 4 FROM n");
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state, jobStartTime, currentContext, failureReason) "
        "SELECT i, 2, 4, 1, 1000 + i, 0, '' FROM n");
    // Each live job points at application (i % 3000) + 1, so every application has three or four
    // live jobs.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) SELECT i, 2, (i % 3000) + 1 FROM n");
    run("COMMIT");
    run("ANALYZE");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Agent type 106 as of now, a different subclient each call.
void BM_GetProxyHostName_VirtualServer(benchmark::State& state)
{
    JMAppMgr app;
    int n = 0;
    // range(0) is the point in time of the lookup: 0 or 1500.
    const long at = static_cast<long>(state.range(0));
    for (auto _ : state) {
        // n runs 1..1000 and back to 1, so n * 3 - 1 walks 2, 5, ..., 2999, which is exactly the
        // type-106 applications.
        n = n % (kSubclients / 3) + 1;
        std::string name;
        unsigned long proxy = 0;
        if (!app.getProxyHostName(0, at, static_cast<KMAppType>(106), static_cast<unsigned long>(n * 3 - 1), name,
                                  &proxy, 0, false, nullptr))
            state.SkipWithError("no proxy");
    }
    (void)kClients;
}
// 0: now; 1500: the second of the three proxies.
BENCHMARK(BM_GetProxyHostName_VirtualServer)->Arg(0)->Arg(1500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The database is built before the benchmark library parses its arguments, and it is removed
    // after Shutdown.
    setUpDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::closeAndRemove(g_folder);
    return 0;
}
