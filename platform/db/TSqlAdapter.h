#pragma once
// Turns the library's SQL Server texts into statements SQLite runs, and pulls
// literal values out so one prepared statement serves every value.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kmdb {

struct SqlLiteral {
    enum Kind { Integer, Real, Text, Null } kind = Integer;
    long long i = 0;
    double d = 0;
    std::string text;
};

struct AdaptedSql {
    std::string sql;                  // SQLite text with ? for each pulled literal
    std::vector<SqlLiteral> literals; // values for ?N, numbered from firstParameter
    // @variables, numbered right after the literals (variables[i] is
    // ?(firstParameter + literals.size() + i)); unbound ones read as NULL.
    std::vector<std::string> variables;
    std::string error;                // non-empty: the text cannot run (as SQL Server refuses it)
};

struct AdaptOptions {
    bool parameterize = true;
    // Chains of OR longer than this are regrouped so the expression tree stays shallow.
    size_t orBalanceThreshold = 64;
    // Pulled literals become ?N numbered from here, so a caller can bind its
    // own values in front of them.
    int firstParameter = 1;
};

// Adapts one statement or fragment (a WHERE condition, an ORDER BY list).
// Text compares as on SQL Server's default collation: the text collation
// goes where no column gives it (tsql/RewriteCollate.cpp); a COLLATE of the
// text's own names it, or the text is refused (tsql/CollationNames.cpp).
AdaptedSql adaptTSql(const std::string& text, const AdaptOptions& options = AdaptOptions());
// The same, telling whether the answer holds for this text whatever the
// schema (an INSERT without a column list depends on its table's columns).
AdaptedSql adaptTSql(const std::string& text, const AdaptOptions& options, bool& textOnly);

// What keeps a statement part (a WHERE condition or one piece of it, an
// UPDATE's SET list, an ORDER BY, a bare fragment a cursor's batch is filled
// with) from standing whole in its statement, judged on the part alone:
// EndsStatement, a ';' or '--' outside quotes and brackets, a '/*' never
// closed (comments nest, as in the T-SQL text the part lands in), or a NUL
// anywhere (SQLite reads no further); Unclosed, a quote or bracket it opens
// and does not close (its close would be another part's);
// CutValue, a text value that held a NUL (kCutValueMark). Such a part is
// refused, never run: a second statement, a commented-out condition or a
// literal running on into the next part would change what the statement
// does. text holds size bytes and a NUL after them. With joinedAt, text is
// two parts joined there, each whole alone: a quote, bracket or comment
// that the join makes run across it is a fault too ('x' and 'y' into one
// quote 'x''y', '/' and '*' into a comment).
enum class PartFault : unsigned char { None, EndsStatement, Unclosed, CutValue };
PartFault statementPartFault(const char* text, size_t size, size_t joinedAt = 0);

// escapeSqlText writes a NUL of its text as these two bytes, which are never
// valid UTF-8, so that formatting with %s does not end the text there, and
// the layer refuses whatever statement holds them.
constexpr char kCutValueMark[] = "\xC0\x80";
// Where a statement text holds a NUL or kCutValueMark first, or npos.
size_t cutValueAt(const std::string& text);

// The shape of a text: its literals replaced by markers and pulled out, in
// order. Texts of one shape adapt alike, with the literals bound in order
// whenever the adapted text's own literals are sameLiterals as these. False
// when the text has something the scan does not follow.
// spans, when given, gets where each literal stands in the text ([begin, end);
// a list's values between its parentheses).
using TextSpan = std::pair<size_t, size_t>;
bool shapeOf(const std::string& text, std::string& shape, std::vector<SqlLiteral>& literals,
             std::vector<TextSpan>* spans = nullptr);
bool sameLiterals(const std::vector<SqlLiteral>& a, const std::vector<SqlLiteral>& b);
bool sameLiteral(const SqlLiteral& a, const SqlLiteral& b);

// SQL Server fills a table's identity column itself and leaves it out of an
// INSERT without a column list (INSERT INTO T VALUES / SELECT ...). For such
// an INSERT the adapter asks this lookup for T's other columns, in order;
// false when T has no identity column or is unknown, and the INSERT runs as
// written. The database layer sets it (reading SQLite's schema on the calling
// thread's connection); texts adapted with its answer are not kept per shape.
using IdentityColumnsLookup = bool (*)(const std::string& table, std::vector<std::string>& otherColumns);
void setIdentityColumnsLookup(IdentityColumnsLookup lookup);

// Splits a batch into statements; drops SET NOCOUNT and SET TRANSACTION
// ISOLATION LEVEL, which mean nothing here.
std::vector<std::string> splitTSqlBatch(const std::string& batch);

// Reads a procedure's input list as the text-list binding formats it:
// numbers, 'text', N'text' and NULL separated by commas.
bool parseValueList(const std::string& text, std::vector<SqlLiteral>& values, std::string& error);

// Doubles single quotes, for text pasted between quotes in SQL; a NUL
// becomes kCutValueMark, so that the text is refused rather than cut.
std::string escapeSqlText(const std::string& text);
// A name in double quotes, its own double quotes doubled: an object's name
// read from a file, pasted into a statement as one identifier.
std::string quotedSqlName(const std::string& name);

} // namespace kmdb
