#pragma once
// T-SQL tokens and the keywords the adapter's passes look for.
#include "platform/db/TSqlAdapter.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <strings.h>
#include <vector>

// Every word the passes recognise, once: K(name) is a keyword of its own,
// N(name) one T-SQL does not reserve, so that it names a column too,
// H(name) a table hint (all hints share one value, and name a column too).
// Yields the Kw enum, the name lookup and which words may name a column, so
// they cannot drift apart.
#define KMDB_TSQL_KEYWORDS(K, N, H)                                                                       \
    N(AFTER) K(ALL) K(ALTER) K(AND) K(AS) K(ASC) K(BETWEEN) K(BY) K(CASE) N(CAST) K(COLLATE) K(CONVERT)  \
    K(CREATE) K(DECLARE) K(DEFAULT) K(DELETE) K(DESC) K(DISTINCT) K(DROP) K(ELSE) K(END) K(ESCAPE)      \
    K(EXCEPT) K(EXEC) K(EXECUTE) K(EXISTS) K(FOR) K(FROM) K(GROUP) K(HAVING) K(IN) K(INSERT) N(INSTEAD) \
    K(INTERSECT) K(INTO) K(IS) N(ISNULL) K(JOIN) N(DBO) N(HISTORY) K(LEFT) K(LIKE) K(RIGHT)             \
    K(INNER) K(OUTER) K(CROSS) K(FULL) N(LIMIT) N(MAX) K(NOT) K(NULL) K(OFF) N(OFFSET) K(ON) K(OR)      \
    K(ORDER) K(PERCENT) N(PRAGMA) K(ROWCOUNT) K(SELECT) K(SET) K(THEN) N(TIES) K(TOP) K(TRANSACTION)    \
    K(TRUNCATE) K(UNION) K(UPDATE) K(VALUES) K(WHEN) K(WHERE) K(WITH)                                   \
    H(NOLOCK) H(READUNCOMMITTED) H(UPDLOCK) H(ROWLOCK) H(HOLDLOCK) H(READPAST) H(NOWAIT) H(TABLOCK)     \
    H(TABLOCKX) H(PAGLOCK) H(XLOCK) H(READCOMMITTED) H(REPEATABLEREAD) H(SERIALIZABLE) H(FORCESEEK)     \
    H(NOEXPAND) H(FORCESCAN) H(READCOMMITTEDLOCK) H(SNAPSHOT)

namespace kmdb::tsql {

enum class Tok { Word, QuotedIdent, Number, String, Variable, Punct };

#define KMDB_TSQL_KW_ENUM(name) KW_##name,
#define KMDB_TSQL_KW_SKIP(name)
enum Kw : uint8_t {
    KW_NONE,
    KW_HINT, // a table hint word
    KMDB_TSQL_KEYWORDS(KMDB_TSQL_KW_ENUM, KMDB_TSQL_KW_ENUM, KMDB_TSQL_KW_SKIP)
};
#undef KMDB_TSQL_KW_ENUM
#undef KMDB_TSQL_KW_SKIP

struct Token {
    Tok type;
    std::string text;     // words/punct as written; strings and quoted names unquoted
    size_t begin = 0;     // offset in the source
    size_t end = 0;
    bool keep = false;      // a literal that must stay literal
    bool bare = false;      // a pulled text bound as it is: no collation follows it
    bool collate = false;   // ends an operand the text collation follows
    bool named = false;     // ends a select item given the collation: named as written
    bool itemStart = false; // starts such an item
    bool layerName = false; // a function the layer keeps as tsql_<name>: so written, named as written
    Kw kw = KW_NONE;        // words: which keyword, if any
};

inline bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
inline bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c >= 0x80; }

inline bool isPunct(const Token& t, const char* p) { return t.type == Tok::Punct && t.text == p; }
// A word that calls a function when '(' follows: a name, or one of the
// keywords that are also functions (CAST, CONVERT, ISNULL, LEFT, ...).
bool callsFunction(const Token& x);
// A word T-SQL lets name a column though the passes know it as a keyword
// (snapshot, history, offset, max, ...): where an operand stands, a name.
bool mayNameColumn(const Token& x);
// A bare word of any case (one the lexer keeps no keyword for).
inline bool isWord(const Token& t, const char* w) { return t.type == Tok::Word && strcasecmp(t.text.c_str(), w) == 0; }

// How a block comment ends. T-SQL's nest: each /* inside opens a level and
// the comment ends where its levels close. SQLite's (its stored definitions,
// executeNative's texts) end at the first */, or run to the end unclosed.
enum class Comments { Nested, Flat };

// Tokenizes T-SQL; comments vanish. Returns false with an error text on an
// unterminated literal, name or (nested) block comment.
bool tokenize(const std::string& s, std::vector<Token>& out, std::string& error,
              Comments comments = Comments::Nested);

// Just past the nested block comment whose /* is at p[at], or npos when it
// never closes.
size_t blockCommentEnd(const char* p, size_t n, size_t at);

// Tokens made by the passes rather than read from the text.
Token punct(const char* p);
Token word(const std::string& w);
Token number(const std::string& v, bool keep = true);

// Index of the parenthesis closing the one at `open`, or npos.
size_t matchParen(const std::vector<Token>& t, size_t open);
// Index of the END closing the CASE at `at`, looked for before `to`, or npos.
size_t matchCase(const std::vector<Token>& t, size_t at, size_t to);

// The value of a number as written: integer when it has no point or
// exponent and fits, else real. False when it is not a number.
bool parseNumber(const std::string& s, SqlLiteral& lit);

} // namespace kmdb::tsql
