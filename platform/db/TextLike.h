#pragma once
// SQL Server's LIKE under the layer's text collation, as the SQLite function
// tsql_like(value, pattern[, escape]) that the adapter writes for T-SQL's
// `value LIKE pattern [ESCAPE escape]`. It agrees with `=`: a pattern without
// wildcards matches the texts compareText finds equal to it; otherwise each
// character of the pattern (a code point with the combining marks after it)
// matches the characters the collation finds equal to it, and a range
// [a-z] takes in what sorts within it. Trailing blanks of the value do not
// keep it from matching; those of the pattern must be in the value. Built
// into the layer and into the loadable extension (kmdb_collation), like
// TextCollation.
struct sqlite3;

namespace kmdb {

// Registers tsql_like with two and three arguments on db. An SQLite result
// code.
int registerTextLike(sqlite3* db);

} // namespace kmdb
