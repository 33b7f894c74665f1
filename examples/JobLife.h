/*
 * Walks one backup job through the library and checks each stage against what it wrote.
 * seedDeployment writes the settings, application, client property, operation and phase rows the
 * steps depend on, and must run first. runJobLife then runs its steps in a fixed order, each
 * relying on rows the earlier ones left: the phase test needs the seeded phase 1, the read-back
 * needs the progress loop's phase 4, and the final count needs every deleter to have run. The
 * Observer hears of each finished step, and LifeResult names the step that stopped the run.
 */
#pragma once
// One backup job's whole life through the library, as a host drives it: a
// new job id, the master row and the live rows, progress, the state read
// back, a suspension and its resumption, attempts and streams, priorities,
// the phase test, and the deletion of every live row. The example host
// prints each step, the bench times them, the tests run it on many threads.
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMJobStreams.h"
#include "Db/Tbl/JMPhase.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/Database.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/settings/KMPrioritySettings.h"
#include "platform/strings/KmString.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace joblife {

constexpr int kZorbit = 2;
constexpr int kClientId = 7;
constexpr int kAppId = 70;     // the client's file-system subclient
constexpr int kAppType = 33;   // its agent type
// Written as opType and passed to getPriorities; the seeded JMOpTable pair {1, 4} gives this
// operation the id 1 that the backup phases use.
constexpr int kBackup = 4;
// These job states are written through JobUpdateFields and compared with the state read back.
constexpr int kRunning = 1;
constexpr int kSuspended = 5;

// The live tables a backup job has rows in (JMMisc holds its suspension).
inline const char* const* liveTables(int& count)
{
    static const char* const tables[] = {"JMJobStats",   "JMJobInfo",    "JMBkpJobInfo",
                                         "JMBkpAttemptInfo", "JMJobStreams", "JMMisc"};
    // The count comes from the array's size, 6 here, so adding a table name is enough for
    // liveRowsOf to cover it.
    count = static_cast<int>(sizeof tables / sizeof tables[0]);
    return tables;
}

// Rows of table matching condition, or minus the database code.
inline int countRows(const char* table, const std::string& condition)
{
    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    count.setValues(table, condition);
    // A nonzero result is negated, so callers tell a count (zero or more) from a failure by its
    // sign.
    const int rc = getOneRow(&count, false, -1, 0);
    return rc == 0 ? count.getDataPtr()->rowCount : -rc;
}

// Live rows the job still has, all tables together (negative: an error).
inline int liveRowsOf(long long jobId)
{
    int n = 0, total = 0;
    const char* const* tables = liveTables(n);
    // The id is printed through unsigned int, so only its low 32 bits reach the condition;
    // insertRow also stores it through a 32-bit cast.
    const std::string where = "jobId = " + std::to_string(static_cast<unsigned int>(jobId)) +
                              " AND zorbitId = " + std::to_string(kZorbit);
    for (int i = 0; i < n; ++i) {
        const int rows = countRows(tables[i], where);
        // The first table that fails stops the sum, and its negative code is returned in place of
        // a total.
        if (rows < 0)
            return rows;
        total += rows;
    }
    return total;
}

// What a deployment holds before the first job: the local zorbit, the client
// and its subclient with their priorities, and the phases of the backup
// operation of the subclient's agent type (phase 1 restores the index).
// Writes only what is missing, so a database that has them (the example run
// again on its folder) keeps its rows; 0 or a result code.
inline int seedDeployment(std::string* error)
{
    KMGlobalParam settings;
    int rc = settings.set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), std::to_string(kZorbit));
    // Each setting is written only while rc is still 0, so the first failure skips the rest and is
    // returned.
    rc = rc ? rc : settings.set(JOB_PRIORITY_PRECEDENCE_PARAM, 1);
    rc = rc ? rc : settings.set(std::string(KM_PARAM_APP_PRIORITY_PREFIX) + std::to_string(kAppType), 5);
    if (rc != 0)
        return rc;
    const std::string app = std::to_string(kAppId), client = std::to_string(kClientId),
                      type = std::to_string(kAppType);
    // Each INSERT ... SELECT ... WHERE NOT EXISTS writes only when its key is absent, and all of
    // them go to the database as one batch, so a second run leaves the first run's rows in place.
    std::string sql =
        "INSERT INTO APP_Application (id, clientId, appTypeId) SELECT " + app + ", " + client + ", " + type +
        " WHERE NOT EXISTS (SELECT 1 FROM APP_Application WHERE id = " + app + ");"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) SELECT " + client +
        ", 'Job Priority', '3' WHERE NOT EXISTS (SELECT 1 FROM APP_ClientProp WHERE componentNameId = " + client +
        " AND attrName = 'Job Priority');";
    // Pairs of JMOpTable id and operation; id 1 carries operation 4 (kBackup), so the phases
    // seeded with opTableId 1 are the backup's.
    const int operations[][2] = {{1, 4}, {2, 5}, {3, 14}};
    for (const auto& op : operations)
        sql += "INSERT INTO JMOpTable (id, appTypeType, operation) SELECT " + std::to_string(op[0]) + ", " + type +
               ", " + std::to_string(op[1]) + " WHERE NOT EXISTS (SELECT 1 FROM JMOpTable WHERE id = " +
               std::to_string(op[0]) + ");";
    if ((rc = kmdb::executeNative(sql, error)) != 0)
        return rc;
    struct PhaseSeed {
        int opTableId, phase;
        const char* name;
        long long phaseType;
    };
    // Phase 1 of op 1 gets a nonzero phaseType, and phase 4 gets 0; runJobLife expects the first
    // to pass the index-restore test and the second to fail it.
    static const PhaseSeed phases[] = {
        {1, 1, "Restore Index", 0x80}, {1, 2, "Scan", 0},      {1, 3, "Backup", 0}, {1, 4, "Archive Index", 0},
        {2, 1, "Restore", 0},          {3, 1, "Restore Index", 0x100000}, {3, 2, "Synthetic Full Backup", 0},
    };
    for (const PhaseSeed& p : phases) {
        JMPhase phase(nullptr);
        phase.setWhere("opTableId = %d AND phase = %d", p.opTableId, p.phase);
        // The row count is used only after rc is checked, because a failed query gives no usable
        // count.
        const long long present = phase.getRowsInTable(&rc, false);
        if (rc != 0)
            return rc;
        if (present != 0)
            continue;
        phase.getDataPtr()->opTableId = p.opTableId;
        phase.getDataPtr()->phase = p.phase;
        // The copy is bounded by the name field's size, so a longer phase name is cut to fit.
        kmstrcpy(phase.getDataPtr()->name, p.name, sizeof phase.getDataPtr()->name);
        phase.getDataPtr()->phaseType = p.phaseType;
        phase.getDataPtr()->restartable = 1;
        if ((rc = phase.rowInsert(true)) != 0)
            return rc;
    }
    return 0;
}

// Told of each step as it ends; detail only when it asks for it.
class Observer {
public:
    virtual ~Observer() = default;
    // False by default, so runJobLife hands onStep an empty detail and does not format one.
    virtual bool wantsDetail() const { return false; }
    virtual void onStep(const char* step, const std::string& detail) = 0;
};

struct LifeResult {
    long long jobId = 0;
    const char* failedStep = nullptr;  // null: the life ran to its end
    std::string why;
};

namespace detail {

// Every argument is passed as long long, so each conversion in fmt must be %lld; conversions
// beyond those in fmt are ignored, and text longer than 255 characters is cut off.
inline std::string format(const char* fmt, long long a = 0, long long b = 0, long long c = 0, long long d = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, fmt, a, b, c, d);
    return text;
}

// The key fields are set before fill runs, so fill supplies the other columns; tran may be null,
// as in the attempts step.
template <class T, class Fill>
int insertRow(long long jobId, DBtran* tran, Fill fill)
{
    T table(tran);
    table.getDataPtr()->jobId = static_cast<int>(jobId);
    table.getDataPtr()->zorbitId = kZorbit;
    fill(*table.getDataPtr());
    return table.rowInsert(true);
}

} // namespace detail

struct LifeOptions {
    bool verifyGone = true;     // the last step counts the live rows left (none)
    int suspendedSeconds = 0;   // how long the job stays suspended
};

// Runs one life; false with the failed step and why.
inline bool runJobLife(Observer* observer, LifeResult& result, const LifeOptions& options = LifeOptions())
{
    using detail::format;
    // fail and done capture step by reference, so each reports the step name set most recently.
    const char* step = "";
    auto fail = [&](const std::string& why) {
        result.failedStep = step;
        result.why = why;
        return false;
    };
    auto done = [&](const std::string& text) {
        if (observer)
            observer->onStep(step, text);
    };
    // Detail strings are built only when the observer asks for them; otherwise done receives an
    // empty string.
    const bool talk = observer && observer->wantsDetail();
    JMAppMgr app;
    KMManageDBForJM db;

    step = "new job id";
    // The id is stored in result before the check, so a failure report still carries whatever
    // value getNextJobID returned.
    const long long jobId = result.jobId = app.getNextJobID();
    if (jobId <= 0)
        return fail("no job id");
    done(talk ? format("job %lld", jobId) : std::string());

    step = "master and live rows";
    {
        // The three master rows share one transaction; the first failing insert skips the later
        // inserts and the commit.
        DBtran tran;
        int rc = tran.startTran();
        rc = rc ? rc : detail::insertRow<JMJobStats>(jobId, &tran, [](JMJobStats_t& r) {
            r.status = 0;
            r.opType = kBackup;
            r.jobCategory = 1;
        });
        rc = rc ? rc : detail::insertRow<JMJobInfo>(jobId, &tran, [](JMJobInfo_t& r) {
            r.opType = kBackup;
            r.state = kRunning;
            r.currentPhase = 1;
            r.jobCategory = 1;
        });
        rc = rc ? rc : detail::insertRow<JMBkpJobInfo>(jobId, &tran, [](JMBkpJobInfo_t& r) {
            r.applicationId = kAppId;
            r.bkpLevel = 2;
        });
        rc = rc ? rc : tran.commitTran(false);
        if (rc != 0)
            return fail(DBtable::getErrorStr(rc));
    }
    done(talk ? "JMJobStats, JMJobInfo and JMBkpJobInfo written in one transaction" : "");

    step = "index-restore phase";
    bool inIndexRestore = false;
    // This passes only when the seeded phases exist, because the job was written with currentPhase
    // 1, which is the index-restore phase of op 1.
    if (!db.isBackupInIndexRestorePhase(jobId, inIndexRestore, kZorbit) || !inIndexRestore)
        return fail("phase 1 of the backup is not an index-restore phase");
    done(talk ? "phase 1: the backup restores its index" : "");

    step = "progress updates";
    for (int percent : {25, 50, 75}) {
        JobUpdateFields fields;
        fields.state = kRunning;
        fields.percentComplete = percent;
        if (!db.updateRunningJobInfoInDB(jobId, fields, true, kZorbit))
            return fail(format("update to %lld%% failed", percent));
        // percent / 25 + 1 maps 25 to 2, 50 to 3 and 75 to 4, so the job ends at phase 4, which
        // the read-back expects.
        if (db.updateJobInfoTable(jobId, "currentPhase", "currentPhase = %lld", percent / 25 + 1, kZorbit) != 0)
            return fail("phase update failed");
    }
    done(talk ? "75% complete, phase 4" : "");

    step = "state read back";
    {
        KMJobState state{};
        unsigned int percent = 0;
        int error = 0;
        JMJobInfo_t info;
        JMBkpJobInfo_t backup;
        if (!db.GetJobStateForJobID(jobId, state, &error, kZorbit) || state != kRunning)
            return fail(format("state %lld, error %lld", state, error));
        if (!db.GetPercentCompleteForJobID(jobId, percent, &error, kZorbit) || percent != 75)
            return fail(format("percent %lld, error %lld", percent, error));
        if (db.getOneRowFromJobInfoTable(jobId, kZorbit, &info) != 0 || info.currentPhase != 4 ||
            info.opType != kBackup || info.lastStateChangeTime <= 0)
            return fail("job information row not as written");
        if (db.getOneRowFromBkpJobInfoTable(jobId, kZorbit, &backup) != 0 || backup.applicationId != kAppId ||
            backup.bkpLevel != 2)
            return fail("backup row not as written");
        bool answer = true;
        // answer starts as true, so a call that succeeds without setting it still fails this
        // check.
        if (!db.isBackupInIndexRestorePhase(jobId, answer, kZorbit) || answer)
            return fail("phase 4 taken for an index-restore phase");
        done(talk ? format("state %lld, %lld%% complete, phase %lld, subclient %lld", state, percent,
                           info.currentPhase, backup.applicationId)
                  : "");
    }

    step = "suspend";
    {
        JobUpdateFields fields;
        fields.state = kSuspended;
        // The suspension is recorded twice: as the job's state and as the start of the suspended
        // time.
        if (!db.updateRunningJobInfoInDB(jobId, fields, true, kZorbit) ||
            !db.updateSuspendedTimeForJob(jobId, static_cast<KMJobCntlOp>(2), nullptr, 0, 0))
            return fail("suspend not recorded");
        unsigned long suspended = 0;
        if (!db.getSuspendedTimeForJob(jobId, suspended, nullptr))
            return fail("suspended time not read");
        done(talk ? format("suspended, %lld s so far", static_cast<long long>(suspended)) : "");
        // The sleep gives the resume step a known number of suspended seconds to check.
        if (options.suspendedSeconds > 0)
            std::this_thread::sleep_for(std::chrono::seconds(options.suspendedSeconds));
    }

    step = "resume";
    {
        // A day's limit from now: no grace period is due.
        const int start = static_cast<int>(std::time(nullptr));
        if (!db.updateSuspendedTimeForJob(jobId, static_cast<KMJobCntlOp>(3), nullptr, start, 86400))
            return fail("resume not recorded");
        JobUpdateFields fields;
        fields.state = kRunning;
        if (!db.updateRunningJobInfoInDB(jobId, fields, true, kZorbit))
            return fail("state not set back to running");
        unsigned long suspended = 0;
        int total = -1;
        // The total read from the JMMisc item must equal getSuspendedTimeForJob's value and lie
        // within five seconds above the requested sleep; with suspendedSeconds 2, any value from 2
        // to 7 passes.
        if (!db.getSuspendedTimeForJob(jobId, suspended, nullptr) ||
            db.getOneRowFromJMMiscTable(jobId, 22, &total, nullptr, nullptr, kZorbit) != 0 ||
            static_cast<long long>(suspended) != total || total < options.suspendedSeconds ||
            total > options.suspendedSeconds + 5)
            return fail(format("suspended total %lld, item %lld", static_cast<long long>(suspended), total));
        done(talk ? format("resumed; suspended for %lld s in all", total) : "");
    }

    step = "attempts and streams";
    // Each attempt also gets a stream whose srcRcId is the attempt number; these rows are written
    // outside a transaction, and a stream is written only after its attempt succeeds.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        int rc = detail::insertRow<JMBkpAttemptInfo>(jobId, nullptr, [&](JMBkpAttemptInfo_t& r) {
            r.attemptNum = attempt;
        });
        rc = rc ? rc : detail::insertRow<JMJobStreams>(jobId, nullptr, [&](JMJobStreams_t& r) { r.srcRcId = attempt; });
        if (rc != 0)
            return fail(DBtable::getErrorStr(rc));
    }
    {
        const std::string where = format("jobId = %lld AND zorbitId = %lld", static_cast<unsigned int>(jobId), kZorbit);
        // A failed count is negative, so it also fails the comparison with 2.
        const int attempts = countRows("JMBkpAttemptInfo", where), streams = countRows("JMJobStreams", where);
        if (attempts != 2 || streams != 2)
            return fail(format("%lld attempts, %lld streams read back", attempts, streams));
        done(talk ? "2 attempts and 2 streams written and counted" : "");
    }

    step = "priorities";
    {
        JMPriorityReturn prio;
        if (!db.getPriorities(0, kClientId, kAppType, static_cast<KMOpType>(kBackup), prio))
            return fail("no priority for the agent type");
        // Backup operation 1, client 3, agent type 5, client first.
        if (prio.combPriority != 135)
            return fail(format("combined priority %lld", prio.combPriority));
        done(talk ? format("client %lld, agent type %lld, operation %lld: combined %lld", prio.clientPriority,
                           prio.appPriority, prio.opPriority, prio.combPriority)
                  : "");
    }

    step = "deletion";
    {
        const unsigned long z = kZorbit;
        // The deleters short-circuit in this order, removing the dependent rows before the master;
        // deleteBkpJobFromDB runs twice, first with false and then with true.
        if (!db.deleteBkpStreamInfoFromDB(jobId, nullptr, z) || !db.deleteBkpAttemptInfoFromDB(jobId, nullptr, z) ||
            !db.deleteBkpJobInfoFromDB(jobId, nullptr, z) ||
            !db.deleteRowsFromJMMiscTable(jobId, 0, 0, 0, nullptr, nullptr, z) || !db.deleteAllDataLinks(jobId, nullptr, z) ||
            !db.deleteBkpJobFromDB(jobId, nullptr, false, z) || !db.deleteBkpJobFromDB(jobId, nullptr, true, z))
            return fail("a deleter failed");
        // With verifyGone off, the count is skipped and taken as 0; otherwise it sums all six live
        // tables.
        const int left = options.verifyGone ? liveRowsOf(jobId) : 0;
        if (left != 0)
            return fail(format("%lld live rows left", left));
        done(talk ? "streams, attempts, backup row, items, links, job information row and master row deleted" : "");
    }
    return true;
}

} // namespace joblife
