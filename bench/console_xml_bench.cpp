// The console document of a software-update job of 10,000 clients, 1,000 of
// them virtual machines with 50 properties each and six client properties,
// one in ten clients with a status message: time per call, and per client
// (counter "us_per_client").
#include "BenchDatabase.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

// Every row below belongs to job 700 of zorbit 2.
constexpr int kJob = 700;
constexpr int kClients = 10000;
constexpr int kVMs = 1000;  // clients 1 .. 1,000
constexpr int kPropsPerVM = 50;
std::string g_folder;

using bench::run;

// Builds a prefix for a recursive CTE n(x) counting 1 to last; the caller appends an INSERT ...
// SELECT ... FROM n.
std::string numbers(int last) { return "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + std::to_string(last) + ") "; }

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("console_xml");
    // Zorbit 2 is stored as the central server's zorbit id, matching the zorbitId of every row
    // written below.
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    JMJobStats stats(nullptr);
    stats.getDataPtr()->jobId = kJob;
    stats.getDataPtr()->zorbitId = 2;
    // The stats and info rows go in through table objects given no transaction; the info row
    // carries opType 35.
    stats.rowInsert(true);
    JMJobInfo info(nullptr);
    info.getDataPtr()->jobId = kJob;
    info.getDataPtr()->zorbitId = 2;
    info.getDataPtr()->opType = 35;
    info.rowInsert(true);
    // Messages 1 .. 1,000, each rendered from one catalogue text.
    run("INSERT INTO MessageCatalog (localeId, messageId, messageText, errorCode) VALUES (0, 4711, "
        "'The update could not be installed on the client', '19:1')");
    // Failure messages 1 to 1,000 all use catalogue message 4711 with no parameters.
    run(numbers(kClients / 10) +
        "INSERT INTO JMFailureReasonMsg (id, jobId, zorbitId, messageId, paramNum) SELECT x, " + std::to_string(kJob) +
        ", 2, 4711, 0 FROM n");
    // Every tenth client has a status message naming one of those messages: client 10 gets '1,'
    // and client 10,000 gets '1000,'. The category runs from 1 to 8 by x % 8.
    run(numbers(kClients) +
        "INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
        "discoverPhaseStatus, foreignZorbitName, installedUpdates, statusMessage, transferStatus) SELECT " +
        std::to_string(kJob) + ", 2, x, 'client-' || x, 8, 1 + x % 8, 0, 0, '', 'KB' || x, "
        "CASE WHEN x % 10 = 0 THEN (x / 10) || ',' ELSE '' END, 0 FROM n");
    // There are 50 property rows a VM, so x = 1 to 50 go to client 1. The first five names are
    // fixed, and the rest run from 'vmProperty5' to 'vmProperty49'.
    run(numbers(kVMs * kPropsPerVM) +
        "INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId) SELECT " +
        std::to_string(kJob) +
        ", 2, 1 + (x - 1) / 50, CASE (x - 1) % 50 WHEN 0 THEN 'vmStatus' WHEN 1 THEN 'vmUsedSpace' "
        "WHEN 2 THEN 'vmBackupStartTime' WHEN 3 THEN 'vmBackupEndTime' WHEN 4 THEN 'vmHost' "
        "ELSE 'vmProperty' || ((x - 1) % 50) END, 2, CAST(x AS TEXT), 0 FROM n");
    // Six client properties with attrType 7 are written for each of clients 1 to 1,000.
    run(numbers(kVMs * 6) +
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal) SELECT 1 + (x - 1) / 6, "
        "CASE (x - 1) % 6 WHEN 0 THEN 'Virtual Machine Name' WHEN 1 THEN 'Virtual Machine Datastore' "
        "WHEN 2 THEN 'Virtual Machine Tools Version' WHEN 3 THEN 'Virtual Machine Instance Size' "
        "WHEN 4 THEN 'Virtual Machine Operating System Name' ELSE 'Virtual Machine Host Version' END, 7, "
        "'value-' || x FROM n");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_ConsoleXml_10000Clients(benchmark::State& state)
{
    size_t bytes = 0;
    // The clock spans the whole loop, including each iteration's KMManageDBForJM construction.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A fresh object per call, so no state carries over from one document to the next.
        KMManageDBForJM db;
        std::string xml;
        if (!db.getFerlinUpdateClients(kJob, xml, nullptr, 0, 0, false, 0, 0, true))
            state.SkipWithError("document failed");
        // Only the size of the last document is kept, for xml_MB.
        bytes = xml.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Divides the wall time over all clients of all iterations: 5 iterations in 2 s give 2e6 /
    // 50,000 = 40 us per client.
    state.counters["us_per_client"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * kClients);
    state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
}
// The iteration count is fixed at five.
BENCHMARK(BM_ConsoleXml_10000Clients)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The log level is set before setup, so it applies to setup and to every timed call.
    EvDebug::setLogLevel(1);
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
