#pragma once
// Counts kept by the schema: a table kmdb_count_<X> holds the rows of table
// or view X counted by the values of some of its columns (the table's
// columns, and n), kept by triggers in the same transaction as the rows. A
// COUNT(*) of X whose condition tests only those columns is then the sum of
// the groups the condition selects: the same answer, without reading X.
#include <memory>
#include <string>
#include <vector>

namespace kmdb {

class Connection;
struct KeptCountState;

// The statement to run instead of sql (an adapted SELECT COUNT(*) FROM X
// [WHERE condition], its parameters where they were), or null when X keeps
// no counts or the condition tests anything else. A count is kept while X
// and every trigger the table kmdb_kept_by lists for kmdb_count_X exist.
// Decided once per text on each connection, for as long as the schema stays
// as it was then (its version is read at every call).
const std::string* keptCountSql(Connection& conn, const std::string& sql);

// The kept counts that differ from a fresh GROUP BY of their rows, as the
// statements that count each afresh (a read; none when all agree). Writes
// keep the counts, but another program that bypasses the layer's connection
// settings (a REPLACE without recursive triggers) may not have.
int strayKeptCounts(Connection& conn, std::vector<std::string>* recounts);

// What a connection knows of the kept counts.
struct KeptCountStateDeleter {
    void operator()(KeptCountState* s) const;
};
using KeptCountStatePtr = std::unique_ptr<KeptCountState, KeptCountStateDeleter>;

} // namespace kmdb
