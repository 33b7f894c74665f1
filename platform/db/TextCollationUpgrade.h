#pragma once
// A file made before the text collation: its text columns compared as NOCASE
// (the layer's own then) or as bytes. Opening converts it once.
#include <string>
#include <vector>

namespace kmdb {

class Connection;

// A read for needsSetUp: 1 when the file's texts still compare as before
// (the procedure catalogue, made with the layer's tables, says it), else 0.
extern const char* const kTextCollationPending;

// A stored CREATE text with the text collation in place of NOCASE, and the
// columns that earlier layouts left plain TEXT given it.
std::string withTextCollation(const std::string& table, const std::string& ddl);

// The table that keeps which version of the order (textCollationVersion)
// the file's text indexes are in: one row, none until an opening sets it.
extern const char* const kTextOrderTable;

// Whether the file's text indexes are in this version's order: a read.
// 0 or a result code.
int textOrderCurrent(Connection& conn, bool* current);

// In one transaction on conn, behind the writer lock the caller holds:
// converts a file made before the text collation, or builds its text indexes
// again when they are in another version's order (ICU's, or the layer's
// rules), then keeps this version. Converting rewrites the stored
// definitions of the layer's own objects (ours: their names, lower case and
// sorted) as withTextCollation makes them and builds again every index of
// every table with a column or an index of the text collation or NOCASE; a
// new version builds again every index of every table with a column or an
// index of the text collation (partial and expression ones, and a host's,
// too, either way; the tables as SQLite reads the schema, however a
// definition spells the collation's name), and says so in the log. Either
// way every other index whose key or WHERE calls tsql_upper, tsql_lower or
// tsql_like (which answer by the collator) is built again alone. A host's
// objects keep their definitions, its NOCASE SQLite's. A fresh file (no tables of the layer's
// before this opening) has nothing to build. Nothing when the file is
// current, nor when ours is null (a program without the schema) and the file
// is still to convert. 0 or a result code (the file as it was).
int upgradeTextCollation(Connection& conn, const std::vector<std::string>* ours, bool fresh);

} // namespace kmdb
