#pragma once
// Counts kept by the schema: a table kmdb_count_<X> holds the rows of table
// or view X counted by the values of some of its columns (the table's
// columns, and n), kept by triggers in the same transaction as the rows. A
// COUNT(*) of X whose condition tests only those columns is then the sum of
// the groups the condition selects: the same answer, without reading X.
#include <memory>
#include <string>

namespace kmdb {

class Connection;
struct KeptCountState;

// The statement to run instead of sql (an adapted SELECT COUNT(*) FROM X
// [WHERE condition], its parameters where they were), or null when X keeps
// no counts or the condition tests anything else. Decided once per text on
// each connection; a text met first after a change of the schema decides
// every text anew.
const std::string* keptCountSql(Connection& conn, const std::string& sql);

// What a connection knows of the kept counts.
struct KeptCountStateDeleter {
    void operator()(KeptCountState* s) const;
};
using KeptCountStatePtr = std::unique_ptr<KeptCountState, KeptCountStateDeleter>;

} // namespace kmdb
