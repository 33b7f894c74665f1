// One report of 100 virtual machines with about 50 properties each
// (updateVMInfo), over 1,000,000 property rows and 10,000 live jobs: on a
// job whose rows exist (update path) and on a new job (insert path). The
// request holds the writer lock from its transaction's start to its commit,
// that is for about the whole call: the time per request is that hold.
#include "BenchDatabase.h"
#include "VMPropRows.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPropJobs = 2000;  // x 10 virtual machines x 50 properties
constexpr int kLiveJobs = 10000;
constexpr int kVMsPerRequest = 100;
constexpr int kUpdateJob = 2500;     // its rows are made once, then updated
constexpr int kFirstNewJob = 3000;   // the insert path takes these in turn
constexpr int kFirstVMClient = 10000;
std::string g_folder;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("vm_status_update");
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    bench::addVMPropRows(kPropJobs, 10);
    bench::addMasterRows(kPropJobs + 1, kLiveJobs);
    bench::run("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) SELECT jobId, 2, 4, 1 FROM JMJobStats");
    bench::run("WITH RECURSIVE n(x) AS (SELECT " + std::to_string(kFirstVMClient) + " UNION ALL SELECT x + 1 FROM n "
               "WHERE x < " + std::to_string(kFirstVMClient + kVMsPerRequest - 1) +
               ") INSERT INTO APP_Client (id, name, net_hostname) SELECT x, 'vm-' || x, 'vm-' || x || '.corp' FROM n");
    bench::run("PRAGMA wal_checkpoint(TRUNCATE)");
}

JobManager::VMUpdateInfo vmReport(int clientId, int n)
{
    JobManager::VMUpdateInfo vm;
    vm.setint64(1, 1, clientId);
    vm.setint64(3, 6, n % 2 == 0 ? 0 : 3);
    vm.setint64(4, 7, 2);
    vm.setstring(5, 8, "hotadd");
    vm.setstring(6, 12, "Enabled");
    vm.setint64(7, 16, 1LL << 40);
    vm.setint64(8, 17, 1LL << 39);
    vm.setstring(9, 18, "vmx-19");
    vm.setstring(10, 22, "Linux");
    vm.setint64(11, 26, 1700000000 + n);
    vm.setint64(12, 27, 1700000600 + n);
    vm.setstring(13, 28, "");
    vm.setint64(14, 32, 0);
    vm.setstring(15, 33, "4211-aaaa-" + std::to_string(clientId));
    vm.setstring(16, 37, "VSA");
    vm.setint64(17, 41, 0);
    vm.setstring(18, 42, "esx1.corp");
    vm.setstring(19, 46, "12.1");
    vm.setint64(20, 50, 1LL << 35);
    vm.setint64(21, 51, 0);
    vm.setint64(22, 52, 0);
    vm.setint64(24, 57, 2);
    vm.setint64(27, 63, 1);
    vm.setstring(28, 64, "");
    vm.setint64(29, 68, 0);
    vm.setint64(30, 69, 1);
    vm.setint64(31, 70, 0);
    vm.setint64(32, 71, 0);
    vm.setstring(33, 72, "");
    vm.setstring(34, 76, "m5.large");
    vm.setstring(35, 80, "8.0");
    vm.setint64(36, 84, 0);
    vm.setint64(37, 85, 900);
    vm.setint64(38, 86, 100);
    vm.setstring(39, 87, "ds1");
    vm.setint64(40, 91, 0);
    vm.setint64(42, 93, 2);
    vm.setstring(43, 94, "proxy1");
    vm.setstring(44, 98, "set-guid");
    vm.setint64(45, 102, 0);
    vm.setint64(46, 103, 100000);
    vm.setint64(47, 104, 0);
    vm.setint64(48, 105, 0);
    vm.setint64(49, 106, 0);
    vm.setint64(50, 107, 12);
    vm.setint64(51, 108, 3);
    vm.setint64(52, 109, 1LL << 30);
    vm.setint64(53, 110, n);
    vm.setstring(54, 111, "app-guid");
    vm.setint64(57, 117, 1699990000);
    vm.setDouble(59, 120.5);
    vm.setDouble(60, 98.25);
    vm.setint64(62, 125, 0);
    return vm;
}

JobManager::VMUpdateInfoReq request(int jobId, int n)
{
    JobManager::VMUpdateInfoReq req;
    req.setint64(1, 1, jobId);
    req.setint64(2, 2, 2);
    for (int k = 0; k < kVMsPerRequest; ++k)
        req.addToMessageList(3, vmReport(kFirstVMClient + k, n));
    return req;
}

void report(benchmark::State& state, int jobId, int n)
{
    JobManager::VMUpdateInfoReq req = request(jobId, n);
    JobManager::VMUpdateInfoResp reply;
    KMManageDBForJM db;
    if (db.updateVMInfo(req, reply) != 0)
        state.SkipWithError("updateVMInfo failed");
}

// Seconds per virtual machine (shown with its unit prefix: 4.2m is 4.2 ms).
void perVM(benchmark::State& state)
{
    state.counters["s_per_VM"] =
        benchmark::Counter(kVMsPerRequest, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Report100VMs_InsertPath(benchmark::State& state)
{
    static int job = kFirstNewJob;
    for (auto _ : state)
        report(state, job++, 1);
    perVM(state);
}
BENCHMARK(BM_Report100VMs_InsertPath)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_Report100VMs_UpdatePath(benchmark::State& state)
{
    static bool made = false;
    if (!made) {
        report(state, kUpdateJob, 0);
        made = true;
    }
    int n = 0;
    for (auto _ : state)
        report(state, kUpdateJob, ++n);
    perVM(state);
}
BENCHMARK(BM_Report100VMs_UpdatePath)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EvDebug::setLogLevel(1);  // the level-3 and level-5 lines of every virtual machine stay out of the timings
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
