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

// Converts a file made before the text collation, in one transaction on
// conn, behind the writer lock the caller holds: the stored definitions of
// the layer's own objects (ours: their names, lower case and sorted)
// rewritten as withTextCollation makes them, then every index of every
// table with a column or an index of the text collation or NOCASE built
// again (partial and expression ones, and a host's, too), so that each
// agrees with the new order. A host's objects keep their definitions, its
// NOCASE SQLite's. Nothing when the file is current, or when ours is null
// (a program without the schema). 0 or a result code (the file as it was).
int upgradeTextCollation(Connection& conn, const std::vector<std::string>* ours);

} // namespace kmdb
