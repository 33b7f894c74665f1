// The resource history with 1,000,000 rows of other jobs: the time of one
// updateResourceUsage of a job holding 10 reservations (close its rows, read
// what the media manager holds, look each resource up, reopen it, rewrite
// the job's library and drive lists).
#include "BenchDatabase.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvDebug.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kJob = 7;
constexpr int kOtherRows = 1000000;
constexpr int kReservations = 10;
std::string g_folder;

using bench::run;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("job_resources");
    run("INSERT INTO JMJobStats (jobId, zorbitId, status) VALUES (7, 2, 1)");
    run("INSERT INTO JMJobInfo (jobId, zorbitId, state, currentPhase, runAttempts) VALUES (7, 2, 1, 2, 1)");
    // Other jobs' history: 10 rows per job, every third one still open.
    run("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " + std::to_string(kOtherRows - 1) +
        ") INSERT INTO JMJobResourceHistory (jobId, zorbitId, phaseNum, attemptNum, reservationId, StreamId, VolumeId, "
        "MediaId, DriveId, ClientId, MasterPoolId, DrivePoolId, ReservationTime, ReservationType, totalCompBytes, "
        "totalUncompBytes, copyId, ReleaseTime, RMTimeStamp, modifiedTime) SELECT 100000 + x / 10, 2, 2, 1, x, x % 10, "
        "0, 0, 101, 77, 1, 0, 1700000000, 1, 0, 0, 1, CASE WHEN x % 3 = 0 THEN 0 ELSE 1700000100 END, 1700000000, 0 "
        "FROM n");
    run("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (1, 'LibA'), (2, 'LibB')");
    run("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 1), (2, 2)");
    for (int r = 0; r < kReservations; ++r) {
        const std::string id = std::to_string(900 + r);
        run("INSERT INTO MMDrive (DriveId, DriveName, DriveTypeId) VALUES (" + std::to_string(200 + r) + ", 'drive" +
            std::to_string(r) + "', 3)");
        run("INSERT INTO MMResource (ReservationId, CopyId, StreamId, DriveId, MMHostId, MasterPoolId, ReservationTime) "
            "VALUES (" + id + ", 1, " + std::to_string(r) + ", " + std::to_string(200 + r) + ", 77, " +
            std::to_string(1 + r % 2) + ", '2026-01-01 00:00:00')");
        run("INSERT INTO MMResourceToJob (ReservationId, JobId_h, JobId_l, RCID, ReservationType, ReleaseTime) "
            "VALUES (" + id + ", 0, 7, " + std::to_string(4000 + r) + ", 1, 0)");
    }
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A reservation change: the job's 10 held reservations recorded again.
void BM_UpdateResourceUsage_TenReservationsAmongAMillionRows(benchmark::State& state)
{
    KMManageDBForJM db;
    for (auto _ : state)
        if (!db.updateResourceUsage(kJob, 2))
            state.SkipWithError("updateResourceUsage failed");
    JMGetRowCount count(nullptr);
    count.setValues("JMJobResourceHistory", "jobId = 7 AND ReleaseTime = 0");
    if (getOneRow(&count, false, -1, 0) == 0)
        state.counters["heldRows"] = count.getDataPtr()->rowCount;
}
BENCHMARK(BM_UpdateResourceUsage_TenReservationsAmongAMillionRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EvDebug::setLogLevel(0);
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
