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

// CONVERT(XML, x).value('path', 'type') -> tsql_xml_value(x, 'path', 'type').
void rewriteXmlValue(std::vector<Token>& t);

// CAST(x AS type), CONVERT(type, x[, style]), ISNULL( -> IFNULL(.
std::vector<Token> rewriteFunctions(std::vector<Token> t);

// SELECT [DISTINCT] TOP n / TOP (n) -> LIMIT at the end of that SELECT; an
// arm of a UNION with TOP becomes a sub-select of its own.
bool rewriteTop(std::vector<Token>& t, std::string& error);

// UNION, EXCEPT or INTERSECT.
bool isCompound(const Token& x);
// True when the token before `i` is UNION / UNION ALL / EXCEPT / INTERSECT.
bool afterCompound(const std::vector<Token>& t, size_t i);
// The first item of the select list of the SELECT at i (after DISTINCT, TOP).
size_t firstItem(const std::vector<Token>& t, size_t i);
// Where the items of the select list at `from` end: FROM, WHERE, a compound
// operator, ... or the ')' closing the group.
size_t selectListEnd(const std::vector<Token>& t, size_t from);
// The items of a select list: [begin, end) of each, split at top-level commas.
std::vector<std::pair<size_t, size_t>> selectItems(const std::vector<Token>& t, size_t from, size_t to);

// The select item `alias = expr` -> `expr AS alias`, in every select list.
void rewriteSelectAliases(std::vector<Token>& t);

// IN (literal, ...) -> IN (SELECT value FROM json_each(<the list as a JSON
// array>)): one statement for every length of list. A short list of numbers
// stays as written (a column's becomes = / <> terms): SQLite tests those on
// each row far faster than a lookup in the list's JSON form.
void collapseInLists(std::vector<Token>& t);
// Lists of numbers up to this long stay as they are written.
constexpr size_t kMaxShortInList = 8;
// (c = 1) OR (c = 2) OR ... of one column c and integers, at least minTerms
// of them and making up a whole parenthesised group or WHERE condition ->
// c IN (1, 2, ...). True when something changed.
bool collapseOrLists(std::vector<Token>& t, size_t minTerms);
// Chains shorter than this stay as they are written.
constexpr size_t kMinOrListTerms = 16;
// The JSON form of a list's value, the same for the shape scan and the passes.
void appendJsonValue(std::string& out, const SqlLiteral& v);

// True when the tokens hold IN (), which SQL Server refuses.
bool findEmptyIn(const std::vector<Token>& t);

// Regroups OR chains longer than threshold into a balanced tree.
std::vector<Token> balanceOrChains(const std::vector<Token>& t, size_t from, size_t to, size_t threshold);

// DELETE target FROM sources ... -> DELETE FROM table WHERE rowid IN (...).
void rewriteDeleteJoin(std::vector<Token>& t);

// DELETE TOP (n) / UPDATE TOP (n), and UPDATE t SET ... FROM sources naming t.
bool rewriteDml(std::vector<Token>& t, std::string& error);

// INSERT [INTO] T VALUES / SELECT without a column list: names T's columns
// but its identity one. True when the identity lookup was asked (the result
// then depends on the schema).
bool fillInsertColumns(std::vector<Token>& t);

// A name: a column, a table, a function (a word T-SQL lets name a column
// too, though the passes know it as a keyword).
bool isColumnWord(const Token& x);
// The token at i is a name: such a word, or any word after a '.'.
bool isNameAt(const std::vector<Token>& t, size_t i);
// Where the plain or qualified name ending at `end` starts; where the one
// starting at `from` ends (one past it). npos when no name is there.
size_t nameStart(const std::vector<Token>& t, size_t end);
size_t nameEnd(const std::vector<Token>& t, size_t from);
// What may end an operand: a name, a value, NULL, a CASE's END, a ')'.
bool endsOperand(const Token& x);
// Operators that bind tighter than a comparison (and LIKE): a name beside
// one is part of a larger operand.
bool bindsTighter(const Token& x);
// The '(' that the ')' at `close` closes, or npos.
size_t openingParen(const std::vector<Token>& t, size_t close);
// An operand may stand at i, so a name there with '(' after it calls a
// function: at the start of a condition, after an operator, '(' or a
// keyword that an expression follows. Not where a name names a table (after
// FROM, JOIN, INTO, UPDATE, TABLE, an index's ON, WITH, a ',' between
// sources): a column list or a table's hints may follow that name.
bool operandStandsAt(const std::vector<Token>& t, size_t i);

// Each COLLATE names the layer's collation: SQL_Latin1_General_CP1_CI_AS,
// Latin1_General_CI_AS, DATABASE_DEFAULT or TSQL_CI_AS, in any case, plain
// or in brackets. Empty when so; else SQL Server's refusal of the first that
// does not, naming it.
std::string collationRefusal(const std::vector<Token>& t);
// Writes each COLLATE's name as the layer's collation; false with the
// refusal when one names another.
bool layerCollations(std::vector<Token>& t, std::string& error);

// Marks where the text collation is written (Token::collate, named,
// itemStart): after each compared operand that is not a column, and after
// grouped, sorted or partitioning expressions, DISTINCT and compound select
// items, the computed items of derived tables, common table expressions and
// views, and the arguments of MIN, MAX and COUNT(DISTINCT) that are not
// columns.
void collateTexts(std::vector<Token>& t);

// a + b -> tsql_add(a, b): SQL Server's + adds numbers and joins texts.
std::vector<Token> rewritePlus(const std::vector<Token>& t);

// UPPER or LOWER, the words (a call when '(' follows).
bool isCaseFunction(const Token& x);
// UPPER( / LOWER( where called -> tsql_upper( / tsql_lower(
// (Token::layerName), and a [NOT] LIKE b [ESCAPE c] -> [NOT] tsql_like(a,
// b[, c]): the layer's own functions, so that SQLite's upper(), lower() and
// LIKE stay SQLite's. False with an error when a LIKE's operands cannot be
// read: SQLite's LIKE would answer otherwise.
bool rewriteTextFunctions(std::vector<Token>& t, std::string& error);

// Adapts one text from scratch, without the per-shape cache. `cacheable` is
// false when the result depends on more than the text (the schema).
AdaptedSql adaptFully(const std::string& text, const AdaptOptions& options);
AdaptedSql adaptFully(const std::string& text, const AdaptOptions& options, bool& cacheable);

} // namespace kmdb::tsql
