#pragma once
// Counts kept by the schema: a table kmdb_count_<X> holds the rows of table
// or view X counted by the values of some of its columns (the table's
// columns, and n), kept by triggers in the same transaction as the rows. A
// COUNT(*) of X whose condition tests only those columns is then the sum of
// the groups the condition selects: the same answer, without reading X.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace kmdb {

class Connection;
struct KeptCountState;

// What a kept count's table is named: this, then what it counts.
inline constexpr char kKeptPrefix[] = "kmdb_count_";

// The statement to run instead of sql (an adapted SELECT COUNT(*) FROM X
// [WHERE condition], its parameters where they were), or null when X keeps
// no counts or the condition tests anything else. The statement decides
// again as it runs, in its own snapshot: it sums the kept groups while X as
// the connection names it (a temporary table or view first) is main's, X and
// every trigger the table kmdb_kept_by lists for kmdb_count_X exist, X is a
// table, or the view kmdb_kept_view records for kmdb_count_X, and its counts
// are not known to be wrong (below); else it counts X's rows. It
// names kmdb_count_X, so it cannot be prepared again once that is gone: sql,
// bound as it was, answers then.
const std::string* keptCountSql(Connection& conn, const std::string& sql);
// Whether sql (adapted) is a count: SELECT COUNT(*) FROM ...
bool isCount(const std::string& sql);
// The SQL function those statements decide with, on a new connection.
void registerKeptCounts(Connection& conn);

// The counts still kept, by the lower-case name of what they count: their
// columns. 0 or a result code.
using KeptColumns = std::unordered_map<std::string, std::vector<std::string>>;
int readKept(Connection& conn, KeptColumns& kept);

// ---- counts another program left wrong (KeptMend.cpp) ----

// A kept count that differs from a fresh GROUP BY of its rows, and the
// statements that count it afresh. Writes keep the counts, but another
// program that bypasses the layer's connection settings (a REPLACE without
// recursive triggers) may not have.
struct StrayCount {
    std::string name; // what it counts, lower case
    std::string recount;
};
// The stray counts (a read; none when all agree). 0 or a result code.
int strayKeptCounts(Connection& conn, std::vector<StrayCount>* strays);
// Opening found strays (or none), for the connections of generation: they
// are answered by counting rows until a writer has counted them afresh.
void rememberStrayCounts(std::vector<StrayCount> strays, uint64_t generation);
// Whether a count of name may be summed in a snapshot of schema version
// schema: not while it is known wrong there.
bool keptCountSummable(const std::string& name, long long schema);
// Strays wait for the upkeep thread (Upkeep.h) to count them afresh.
bool keptCountsToMend();
// Counts the strays afresh in one transaction on conn, whose thread holds
// the writer lock with nothing open. The caller's last error is kept.
int mendKeptCounts(Connection& conn);
// For tests: how many times strays were counted afresh or tried (ended
// either way), since the process started.
long long keptCountMendsTried();

// What a connection knows of the kept counts.
struct KeptCountStateDeleter {
    void operator()(KeptCountState* s) const;
};
using KeptCountStatePtr = std::unique_ptr<KeptCountState, KeptCountStateDeleter>;

} // namespace kmdb
