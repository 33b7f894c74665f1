// The status rules and the status report of a virtual-server job with 1,000
// virtual machines, among 1,000,000 other property rows and 10,000 live
// jobs: a per-VM job's state, the completed count, whether every per-VM
// child job is complete (each meant to take under 1 ms), and the report
// (getVMInfo) per virtual machine.
#include "BenchDatabase.h"
#include "VMPropRows.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvDebug.h"
#include "platform/settings/KMGlobalParam.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kPropJobs = 2000;  // x 10 virtual machines x 50 properties
constexpr int kLiveJobs = 10000;
constexpr int kBigJob = 5000;
constexpr int kBigJobVMs = 1000;
constexpr int kFirstChildJob = 20001;  // the big job's per-VM child jobs
std::string g_folder;

void setUpDatabase()
{
    using bench::run;
    g_folder = bench::openFreshDatabase("vm_status_rules");
    KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2");
    bench::addVMPropRows(kPropJobs, 10);
    bench::addMasterRows(kPropJobs + 1, kLiveJobs);
    run("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) SELECT jobId, 2, 4, 1 FROM JMJobStats");
    // The big job: 1,000 virtual machines with their properties and status
    // rows, and a finished per-VM child job each, listed as option 53.
    bench::addVMProps(kBigJob, kBigJob, 1, kBigJobVMs);
    const std::string vms = "WITH RECURSIVE v(y) AS (SELECT 1 UNION ALL SELECT y + 1 FROM v WHERE y < " +
                            std::to_string(kBigJobVMs) + ") ";
    run(vms + "INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
              "discoverPhaseStatus, foreignZorbitName, statusMessage, transferStatus) "
              "SELECT " + std::to_string(kBigJob) + ", 2, y, 'vm-' || y, 0, 4, 0, 0, '', '', 0 FROM v");
    run(vms + "INSERT INTO JMJobStats (jobId, zorbitId, status, opType) SELECT " + std::to_string(kFirstChildJob - 1) +
        " + y, 2, 3, 4 FROM v");
    run(vms + "INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
              "attributeValue) SELECT " + std::to_string(kBigJob) + ", 2, 53, 'Pseudo VM job', 0, CAST(" +
        std::to_string(kFirstChildJob - 1) + " + y AS TEXT) FROM v");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_GetPseudoVMJobState(benchmark::State& state)
{
    KMManageDBForJM db;
    int vm = 0;
    for (auto _ : state) {
        KMJobState jobState = KMJobState(0);
        bool final = false;
        if (!db.getPseudoVMJobState(kFirstChildJob, kBigJob, 1 + vm++ % kBigJobVMs, jobState, final, 2))
            state.SkipWithError("state not read");
    }
}
BENCHMARK(BM_GetPseudoVMJobState)->Unit(benchmark::kMicrosecond);

void BM_GetCompletedVMCount(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state) {
        unsigned long count = 0;
        if (db.getCompletedVMCount(kBigJob, 2, count) != 0 || count != static_cast<unsigned long>(kBigJobVMs))
            state.SkipWithError("count wrong");
    }
}
BENCHMARK(BM_GetCompletedVMCount)->Unit(benchmark::kMicrosecond);

void BM_AreAllVMLevelJobsComplete(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (!db.areAllVMLevelJobsComplete(kBigJob, 2))
            state.SkipWithError("not complete");
}
BENCHMARK(BM_AreAllVMLevelJobsComplete)->Unit(benchmark::kMicrosecond);

// The whole report of the big job; the counter gives the time per virtual machine.
void BM_GetVMInfo_1000VMs(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state) {
        JobManager::VMInfoReq request;
        request.setint64(1, 1, kBigJob);
        request.setint64(2, 2, 2);
        JobManager::VMInfoResp reply;
        if (db.getVMInfo(request, reply) != 0 || reply.messageListSize(3) != static_cast<size_t>(kBigJobVMs))
            state.SkipWithError("report wrong");
    }
    state.counters["s_per_VM"] =
        benchmark::Counter(kBigJobVMs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetVMInfo_1000VMs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EvDebug::setLogLevel(1);  // the level-5 lines stay out of the timings
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
