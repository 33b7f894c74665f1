// Kept counts another program left wrong: found as the database opens,
// answered by counting rows until the upkeep thread, behind the writer lock,
// has counted them afresh, so that opening waits for no other process.
#include "platform/db/KeptCounts.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/NoCancel.h"
#include "platform/process/ForkHold.h"

#include <atomic>
#include <mutex>

namespace kmdb {

namespace {

std::string quotedName(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += c;
        q += c;
    }
    return q + "\"";
}

// A count known wrong, and the schema version from which it is right again
// (0: not yet). The mend changes the schema's version in its transaction, so
// a snapshot shows the mend exactly when its version is at least that one.
struct Stray {
    std::string name;
    long long rightFrom = 0;
};

// Lives for the process: the upkeep thread may mend while statics go at exit.
struct Strays {
    std::mutex mutex;
    std::vector<Stray> list;
    uint64_t generation = 0;
};
Strays& knownStrays()
{
    static Strays* const s = [] {
        Strays* made = new Strays();
        holdAcrossFork(ForkHold{ForkRank::KeptCounts, &made->mutex});
        return made;
    }();
    return *s;
}
std::atomic<bool> g_anyStray{false};
std::atomic<bool> g_toMend{false};
std::atomic<long long> g_mendsTried{0};

} // namespace

int strayKeptCounts(Connection& conn, std::vector<StrayCount>* strays)
{
    strays->clear();
    KeptColumns kept;
    int rc = readKept(conn, kept);
    if (rc != DB_OK)
        return rc;
    for (const auto& entry : kept) {
        std::string list;
        for (const std::string& col : entry.second)
            list += (list.empty() ? "" : ", ") + quotedName(col);
        const std::string table = "main." + quotedName(kKeptPrefix + entry.first);
        const std::string counted = "main." + quotedName(entry.first);
        const std::string rows = "SELECT " + list + ", COUNT(*) FROM " + counted + " GROUP BY " + list;
        // The rows are grouped once, then compared both ways.
        const std::string differ = "WITH r AS MATERIALIZED (" + rows + "), k AS MATERIALIZED (SELECT " + list +
                                   ", SUM(n) FROM " + table + " GROUP BY " + list +
                                   " HAVING SUM(n) <> 0) SELECT EXISTS (SELECT * FROM k EXCEPT SELECT * FROM r) "
                                   "OR EXISTS (SELECT * FROM r EXCEPT SELECT * FROM k)";
        bool stray = false;
        rc = readRows(conn, differ, {}, [&](sqlite3_stmt* s) { stray = sqlite3_column_int(s, 0) != 0; });
        if (rc == DB_STATEMENT)
            continue; // rows that cannot be read (a view gone wrong): their counts fail as they would
        if (rc != DB_OK)
            return rc;
        if (stray)
            strays->push_back(StrayCount{entry.first, "DELETE FROM " + table + "; INSERT INTO " + table + " (" + list +
                                                          ", n) " + rows + ";"});
    }
    return DB_OK;
}

void rememberStrayCounts(std::vector<StrayCount> strays, uint64_t generation)
{
    Strays& known = knownStrays();
    std::lock_guard<std::mutex> lock(known.mutex);
    known.list.clear();
    for (StrayCount& s : strays)
        known.list.push_back(Stray{std::move(s.name), 0});
    known.generation = generation;
    g_anyStray = !known.list.empty();
    g_toMend = !known.list.empty();
}

bool keptCountSummable(const std::string& name, long long schema)
{
    if (!g_anyStray.load(std::memory_order_acquire))
        return true;
    Strays& known = knownStrays();
    std::lock_guard<std::mutex> lock(known.mutex);
    for (const Stray& s : known.list)
        if (s.name == name)
            return s.rightFrom > 0 && schema >= s.rightFrom;
    return true;
}

bool keptCountsToMend() { return g_toMend.load(std::memory_order_acquire); }

int mendKeptCounts(Connection& conn)
{
    KeepLastError keep;
    NoCancel hold;
    Strays& known = knownStrays();
    {
        std::lock_guard<std::mutex> lock(known.mutex);
        if (!g_toMend || conn.generation() != known.generation)
            return DB_OK;
    }
    // Counted afresh from the rows as they are now: another process may
    // have mended some already.
    int rc = conn.exec("BEGIN IMMEDIATE");
    std::vector<StrayCount> strays;
    if (rc == DB_OK)
        rc = strayKeptCounts(conn, &strays);
    for (size_t i = 0; rc == DB_OK && i < strays.size(); ++i)
        rc = conn.exec(strays[i].recount.c_str());
    if (rc == DB_OK)
        rc = conn.exec("CREATE TABLE main.kmdb_counts_mended (x); DROP TABLE main.kmdb_counts_mended;");
    long long version = -1;
    if (rc == DB_OK)
        rc = readRows(conn, "PRAGMA main.schema_version", {},
                      [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
    if (rc == DB_OK)
        rc = conn.exec("COMMIT");
    if (rc != DB_OK) {
        if (!sqlite3_get_autocommit(conn.db()))
            conn.exec("ROLLBACK");
        g_mendsTried.fetch_add(1);
        return rc;
    }
    std::lock_guard<std::mutex> lock(known.mutex);
    for (Stray& s : known.list)
        if (s.rightFrom == 0)
            s.rightFrom = version;
    g_toMend = false;
    g_mendsTried.fetch_add(1);
    return DB_OK;
}

long long keptCountMendsTried() { return g_mendsTried.load(); }

} // namespace kmdb
