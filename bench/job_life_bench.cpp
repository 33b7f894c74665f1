// Whole backup-job lives per second through the library, on one thread and
// on eight, with the cost of each step; and the same SQL statements, taken
// from the statements the library ran for one life, issued as raw prepared
// SQLite statements on the same database. The ratio of the two is the
// library's cost over SQLite's own.
#include "Db/KMDBSchema.h"
#include "examples/JobLife.h"
#include "platform/db/Database.h"
#include "platform/db/DbFunctions.h"
#include "platform/db/SqlFunctions.h"
#include "platform/log/EvDebug.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kRecordedJobId = 7654321;  // stands out among the values of a life
constexpr double kSecondsPerRun = 2.0;
std::string g_folder;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void die(const std::string& why)
{
    std::fprintf(stderr, "job_life_bench: %s\n", why.c_str());
    std::exit(1);
}

// ---- recording the statements of one life ----

thread_local bool t_recording = false;
std::vector<std::pair<std::string, std::string>> g_trace;  // text, text with values

int onStatement(unsigned, void*, void* p, void* x)
{
    const char* text = static_cast<const char*>(x);
    if (!t_recording || (text && text[0] == '-' && text[1] == '-'))  // a trigger's body
        return 0;
    sqlite3_stmt* stmt = static_cast<sqlite3_stmt*>(p);
    char* expanded = sqlite3_expanded_sql(stmt);
    g_trace.emplace_back(sqlite3_sql(stmt), expanded ? expanded : "");
    sqlite3_free(expanded);
    return 0;
}

int traceEntry(sqlite3* db, char**, const void*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

struct Value {
    int type = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string text;
};

struct Statement {
    std::string sql;
    std::vector<std::pair<std::string, Value>> params;  // parameter token, value
};

// The literal that SQLite's expanded text holds for a parameter at pos.
Value literalAt(const std::string& s, size_t& pos)
{
    Value v;
    if (s.compare(pos, 4, "NULL") == 0) {
        pos += 4;
        return v;
    }
    if (s[pos] == '\'' || ((s[pos] == 'x' || s[pos] == 'X') && s[pos + 1] == '\'')) {
        const bool blob = s[pos] != '\'';
        pos += blob ? 2 : 1;
        for (; pos < s.size(); ++pos) {
            if (s[pos] == '\'' && !(pos + 1 < s.size() && s[pos + 1] == '\''))
                break;
            if (s[pos] == '\'')
                ++pos;
            v.text += s[pos];
        }
        ++pos;
        v.type = blob ? SQLITE_BLOB : SQLITE_TEXT;
        return v;
    }
    const size_t start = pos;
    bool real = false;
    while (pos < s.size() && (isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '-' || s[pos] == '+' ||
                              s[pos] == '.' || s[pos] == 'e' || s[pos] == 'E')) {
        real = real || s[pos] == '.' || s[pos] == 'e' || s[pos] == 'E';
        ++pos;
    }
    const std::string number = s.substr(start, pos - start);
    v.type = real ? SQLITE_FLOAT : SQLITE_INTEGER;
    if (real)
        v.d = std::strtod(number.c_str(), nullptr);
    else
        v.i = std::strtoll(number.c_str(), nullptr, 10);
    return v;
}

bool isWordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Lines the statement text up with its expanded form: they differ only where
// a parameter stands.
bool parseStatement(const std::string& sql, const std::string& expanded, Statement& out)
{
    out.sql = sql;
    size_t i = 0, j = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t end = sql.find(close, i + 1);
            if (end == std::string::npos)
                return false;
            const size_t n = end + 1 - i;
            if (expanded.compare(j, n, sql, i, n) != 0)
                return false;
            i += n;
            j += n;
        } else if (c == '?' || ((c == ':' || c == '@' || c == '$') && i + 1 < sql.size() && isWordChar(sql[i + 1]))) {
            size_t end = i + 1;
            while (end < sql.size() && isWordChar(sql[end]))
                ++end;
            const std::string token = sql.substr(i, end - i);
            i = end;
            out.params.emplace_back(token, literalAt(expanded, j));
        } else {
            if (j >= expanded.size() || expanded[j] != c)
                return false;
            ++i;
            ++j;
        }
    }
    return j == expanded.size();
}

struct Script {
    std::vector<Statement> statements;
    std::vector<std::pair<std::string, size_t>> stepEnds;  // step, statements up to here
};
Script g_script;

class StepMarks : public joblife::Observer {
public:
    void onStep(const char* step, const std::string&) override { g_script.stepEnds.emplace_back(step, g_trace.size()); }
};

void recordOneLife()
{
    std::string error;
    if (kmdb::executeNative("UPDATE TM_JobIdCounter SET lastJobId = " + std::to_string(kRecordedJobId - 1), &error))
        die("cannot set the job id counter: " + error);
    StepMarks marks;
    joblife::LifeResult result;
    joblife::LifeOptions options;
    options.verifyGone = false;  // as the measured lives run
    t_recording = true;
    const bool ok = joblife::runJobLife(&marks, result, options);
    t_recording = false;
    if (!ok || result.jobId != kRecordedJobId)
        die("the recorded life failed at " + std::string(result.failedStep ? result.failedStep : "its job id"));
    for (const auto& [sql, expanded] : g_trace) {
        Statement s;
        if (!parseStatement(sql, expanded, s))
            die("cannot line up the values of: " + sql);
        g_script.statements.push_back(std::move(s));
    }
}

// ---- the raw replay ----

std::string withJobId(std::string text, long long jobId)
{
    const std::string from = std::to_string(kRecordedJobId), to = std::to_string(jobId);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class RawConnection {
public:
    RawConnection()
    {
        if (sqlite3_open_v2((g_folder + "/main.db").c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            die("cannot open the database raw");
        sqlite3_busy_timeout(m_db, 30000);
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        kmdb::registerSqlFunctions(m_db);
        kmdb::registerDbFunctions(m_db);
        for (const Statement& s : g_script.statements) {
            sqlite3_stmt* stmt = nullptr;
            if (s.sql.find(std::to_string(kRecordedJobId)) == std::string::npos &&
                sqlite3_prepare_v3(m_db, s.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
                die("cannot prepare: " + s.sql + ": " + sqlite3_errmsg(m_db));
            m_prepared.push_back(stmt);  // null: the text holds the job id, prepared per life
        }
    }
    ~RawConnection()
    {
        for (sqlite3_stmt* s : m_prepared)
            sqlite3_finalize(s);
        sqlite3_close_v2(m_db);
    }
    // Statements [from, to) of a life of jobId; false on an error.
    bool run(size_t from, size_t to, long long jobId)
    {
        for (size_t k = from; k < to; ++k) {
            const Statement& s = g_script.statements[k];
            sqlite3_stmt* stmt = m_prepared[k];
            const bool once = stmt == nullptr;
            if (once && sqlite3_prepare_v2(m_db, withJobId(s.sql, jobId).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                return fail(s.sql);
            int plain = 0;
            for (const auto& [token, v] : s.params) {
                int index = token == "?" ? ++plain : token[0] == '?' ? std::atoi(token.c_str() + 1)
                                                                     : sqlite3_bind_parameter_index(stmt, token.c_str());
                plain = std::max(plain, index);
                switch (v.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(stmt, index, v.i == kRecordedJobId ? jobId : v.i);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(stmt, index, v.d);
                    break;
                case SQLITE_TEXT: {
                    const std::string text = withJobId(v.text, jobId);
                    sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                case SQLITE_BLOB:
                    sqlite3_bind_blob(stmt, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_null(stmt, index);
                }
            }
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
                    m_sink += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c)
                                                                          : sqlite3_column_int(stmt, c);
            if (rc != SQLITE_DONE)
                return fail(s.sql);
            if (once) {
                sqlite3_finalize(stmt);
            } else {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
        }
        return true;
    }
    bool life(long long jobId) { return run(0, g_script.statements.size(), jobId); }
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& sql)
    {
        m_error = sql + ": " + sqlite3_errmsg(m_db);
        return false;
    }
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_prepared;
    std::string m_error;
    long long m_sink = 0;
};

// Job ids of the raw lives: one range per thread, far from the library's.
long long rawJobId(int thread, long long n) { return 100000000LL + thread * 10000000LL + n; }

// ---- measuring ----

thread_local RawConnection* t_raw = nullptr;

void rawLife(int thread, long long n)
{
    if (!t_raw)
        t_raw = new RawConnection;
    if (!t_raw->life(rawJobId(thread, n)))
        die("a raw life failed: " + t_raw->error());
}

void releaseRaw()
{
    delete t_raw;
    t_raw = nullptr;
}


// Lives per second on `threads` threads, each running lives for the run's time.
template <class Life>
double livesPerSecond(int threads, Life life)
{
    std::atomic<long long> total{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            long long n = 0;
            const auto end = Clock::now() + std::chrono::duration<double>(kSecondsPerRun);
            while (Clock::now() < end)
                life(t, n++);
            total += n;
            releaseRaw();
        });
    const auto start = Clock::now();
    for (std::thread& w : workers)
        w.join();
    return static_cast<double>(total.load()) / seconds(Clock::now() - start);
}

void libraryLife(int, long long)
{
    joblife::LifeResult result;
    joblife::LifeOptions options;
    options.verifyGone = false;
    if (!joblife::runJobLife(nullptr, result, options))
        die("a life failed at " + std::string(result.failedStep) + ": " + result.why);
}

// The library's cost of each step, on one thread.
class StepTimer : public joblife::Observer {
public:
    void start() { m_last = Clock::now(); }
    void onStep(const char* step, const std::string&) override
    {
        const auto now = Clock::now();
        m_costs[step] += seconds(now - m_last);
        m_last = Clock::now();
    }
    std::map<std::string, double> m_costs;

private:
    Clock::time_point m_last;
};

} // namespace

int main()
{
    char pattern[] = "/tmp/jmdb_bench_life_XXXXXX";
    g_folder = mkdtemp(pattern);
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(traceEntry));
    kmdb::DatabaseOptions options;
    options.folder = g_folder;
    std::string error;
    if (kmdb::openDatabase(options) != 0 || kmdb::installSchema(&error) != 0)
        die("cannot create the bench database in " + g_folder + ": " + error);
    if (joblife::seedDeployment(&error) != 0)
        die("cannot write the deployment rows: " + error);
    // A host logs at its usual level into its file.
    EvDebug::setLogFile(g_folder + "/jm.log");
    EvDebug::setLogLevel(1);

    for (int i = 0; i < 20; ++i)
        libraryLife(0, i);
    recordOneLife();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(traceEntry));
    sqlite3_reset_auto_extension();
    // The connections the lives run on from here are opened without the trace.
    std::printf("one life: %zu SQL statements, %zu steps\n", g_script.statements.size(), g_script.stepEnds.size());
    for (int i = 0; i < 20; ++i)
        rawLife(0, 1000000 + i);

    const double library1 = livesPerSecond(1, libraryLife);
    const double raw1 = livesPerSecond(1, [](int t, long long n) { rawLife(t, n); });
    const double library8 = livesPerSecond(8, libraryLife);
    const double raw8 = livesPerSecond(8, [](int t, long long n) { rawLife(t, n + 2000000); });

    // The cost of each step, on this thread: the library, then the raw statements.
    constexpr int kTimedLives = 300;
    StepTimer timer;
    for (int i = 0; i < kTimedLives; ++i) {
        joblife::LifeResult result;
        joblife::LifeOptions lifeOptions;
        lifeOptions.verifyGone = false;
        timer.start();
        if (!joblife::runJobLife(&timer, result, lifeOptions))
            die("a timed life failed");
    }
    std::map<std::string, double> rawCosts;
    if (!t_raw)
        t_raw = new RawConnection;
    for (int i = 0; i < kTimedLives; ++i) {
        size_t from = 0;
        for (const auto& [step, to] : g_script.stepEnds) {
            const auto start = Clock::now();
            if (!t_raw->run(from, to, rawJobId(0, 5000000 + i)))
                die("a timed raw life failed: " + t_raw->error());
            rawCosts[step] += seconds(Clock::now() - start);
            from = to;
        }
    }

    std::printf("\n%-24s %12s %12s %8s\n", "whole life", "library/s", "raw SQL/s", "ratio");
    std::printf("%-24s %12.0f %12.0f %8.2f\n", "1 thread", library1, raw1, raw1 / library1);
    std::printf("%-24s %12.0f %12.0f %8.2f\n", "8 threads", library8, raw8, raw8 / library8);
    std::printf("\n%-24s %10s %10s %10s %8s\n", "step (1 thread)", "statements", "library us", "raw us", "ratio");
    size_t from = 0;
    for (const auto& [step, to] : g_script.stepEnds) {
        const double lib = timer.m_costs[step] / kTimedLives * 1e6, raw = rawCosts[step] / kTimedLives * 1e6;
        std::printf("%-24s %10zu %10.1f %10.1f %8.2f\n", step.c_str(), to - from, lib, raw, lib / raw);
        from = to;
    }
    std::printf("\nlibrary over raw SQL, one thread: %.2fx (goal: 1.3x at most)\n", raw1 / library1);
    releaseRaw();
    EvDebug::setLogFile("");
    kmdb::closeDatabase();
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return 0;
}
