#pragma once
// A file made before the text collation: its text columns compared as NOCASE
// (the layer's own then) or as bytes. Opening converts it once.
#include <string>

namespace kmdb {

class Connection;

// A read for needsSetUp: 1 when the file's texts still compare as before
// (the procedure catalogue, made with the layer's tables, says it), else 0.
extern const char* const kTextCollationPending;

// A stored CREATE text with the text collation in place of NOCASE, and the
// columns that earlier layouts left plain TEXT given it.
std::string withTextCollation(const std::string& table, const std::string& ddl);

// Converts a file made before the text collation, in one transaction on
// conn, behind the writer lock the caller holds: every stored definition
// rewritten as withTextCollation makes it, then every index of the
// collation built again, so that each agrees with the new order. Nothing
// when the file is current. 0 or a result code (the texts as they were).
int upgradeTextCollation(Connection& conn);

} // namespace kmdb
