#pragma once
// The passes that turn one T-SQL statement's tokens into SQLite's, and the
// full adaptation that runs them.
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Lexer.h"

#include <string>
#include <vector>

namespace kmdb::tsql {

// SQLite's own bound on host parameters (SQLITE_MAX_VARIABLE_NUMBER); past it
// literals stay in the text.
constexpr size_t kMaxParameters = 32000;

// Drops WITH (NOLOCK, ...) and the bare (NOLOCK) after a table name.
void removeTableHints(std::vector<Token>& t);

// CAST(x AS type), CONVERT(type, x[, style]), ISNULL( -> IFNULL(.
std::vector<Token> rewriteFunctions(std::vector<Token> t);

// SELECT [DISTINCT] TOP n / TOP (n) -> LIMIT at the end of that SELECT.
bool rewriteTop(std::vector<Token>& t, std::string& error);

// True when the tokens hold IN (), which SQL Server refuses.
bool findEmptyIn(const std::vector<Token>& t);

// Regroups OR chains longer than threshold into a balanced tree.
std::vector<Token> balanceOrChains(const std::vector<Token>& t, size_t from, size_t to, size_t threshold);

// DELETE target FROM sources ... -> DELETE FROM table WHERE rowid IN (...).
void rewriteDeleteJoin(std::vector<Token>& t);

// Adapts one text from scratch, without the per-shape cache.
AdaptedSql adaptFully(const std::string& text, const AdaptOptions& options);

} // namespace kmdb::tsql
