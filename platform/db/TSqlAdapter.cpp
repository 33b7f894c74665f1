/*
 * Turns a SQL Server text into one SQLite can prepare, and splits batches into statements.
 * tokenize cuts the text into tokens, and adaptFully runs over them the passes the text needs:
 * dropping dbo., refusing an empty IN, removing table hints, rewriting CAST/CONVERT/ISNULL, moving
 * TOP to LIMIT, turning a delete through a join into a rowid subquery, and balancing long OR
 * chains. It then writes the tokens back out, with literals as ?N parameters and @variables
 * numbered after them. adaptTSql puts a thread-local cache in front of that, keyed by the text's
 * shape, so a text repeated with other values only needs a cheap scan.
 */
#include "platform/db/TSqlAdapter.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>

namespace kmdb {

namespace {

// SQLite's own bound on host parameters (SQLITE_MAX_VARIABLE_NUMBER); past it
// literals stay in the text.
constexpr size_t kMaxParameters = 32000;

// Punct covers operators too, one byte or one of the two-byte forms tokenize knows; strings and
// quoted names hold their text without the quotes.
enum class Tok { Word, QuotedIdent, Number, String, Variable, Punct };

// The id classify gives a word. All table hint words share KW_HINT, so finding a hint takes one
// compare and no list.
enum Kw : uint8_t {
    KW_NONE,
    KW_HINT, // a table hint word
    KW_AFTER,
    KW_ALL,
    KW_ALTER,
    KW_AND,
    KW_AS,
    KW_BY,
    KW_CASE,
    KW_CAST,
    KW_CONVERT,
    KW_CREATE,
    KW_DECLARE,
    KW_DELETE,
    KW_DISTINCT,
    KW_DROP,
    KW_ELSE,
    KW_END,
    KW_EXCEPT,
    KW_EXEC,
    KW_EXECUTE,
    KW_FOR,
    KW_FROM,
    KW_GROUP,
    KW_HAVING,
    KW_IN,
    KW_INSERT,
    KW_INSTEAD,
    KW_INTERSECT,
    KW_INTO,
    KW_ISNULL,
    KW_JOIN,
    KW_DBO,
    KW_LEFT,
    KW_RIGHT,
    KW_INNER,
    KW_OUTER,
    KW_CROSS,
    KW_FULL,
    KW_LIMIT,
    KW_MAX,
    KW_NOT,
    KW_NULL,
    KW_OFF,
    KW_OFFSET,
    KW_ON,
    KW_OR,
    KW_ORDER,
    KW_PERCENT,
    KW_PRAGMA,
    KW_ROWCOUNT,
    KW_SELECT,
    KW_SET,
    KW_THEN,
    KW_TOP,
    KW_TRANSACTION,
    KW_TRUNCATE,
    KW_UNION,
    KW_UPDATE,
    KW_VALUES,
    KW_WHEN,
    KW_WHERE,
    KW_WITH,
};


// begin and end are byte offsets into the source, which splitTSqlBatch uses to cut statements out
// of the original text. Tokens built by punct, word and number have no source position and are
// left at 0.
struct Token {
    Tok type;
    std::string text;     // words/punct as written; strings and quoted names unquoted
    size_t begin = 0;     // offset in the source
    size_t end = 0;
    bool keep = false;    // a literal that must stay literal
    Kw kw = KW_NONE;      // words: which keyword, if any
};

// Built once, on the first call. The keys are upper case and callers match them
// case-insensitively, through classify.
const std::unordered_map<std::string, Kw>& keywords()
{
    static const std::unordered_map<std::string, Kw> map = {
        {"AFTER", KW_AFTER},
        {"ALL", KW_ALL},
        {"ALTER", KW_ALTER},
        {"AND", KW_AND},
        {"AS", KW_AS},
        {"BY", KW_BY},
        {"CASE", KW_CASE},
        {"CAST", KW_CAST},
        {"CONVERT", KW_CONVERT},
        {"CREATE", KW_CREATE},
        {"DECLARE", KW_DECLARE},
        {"DELETE", KW_DELETE},
        {"DISTINCT", KW_DISTINCT},
        {"DROP", KW_DROP},
        {"ELSE", KW_ELSE},
        {"END", KW_END},
        {"EXCEPT", KW_EXCEPT},
        {"EXEC", KW_EXEC},
        {"EXECUTE", KW_EXECUTE},
        {"FOR", KW_FOR},
        {"FROM", KW_FROM},
        {"GROUP", KW_GROUP},
        {"HAVING", KW_HAVING},
        {"IN", KW_IN},
        {"INSERT", KW_INSERT},
        {"INSTEAD", KW_INSTEAD},
        {"INTERSECT", KW_INTERSECT},
        {"INTO", KW_INTO},
        {"ISNULL", KW_ISNULL},
        {"JOIN", KW_JOIN},
        {"DBO", KW_DBO},
        {"LEFT", KW_LEFT},
        {"RIGHT", KW_RIGHT},
        {"INNER", KW_INNER},
        {"OUTER", KW_OUTER},
        {"CROSS", KW_CROSS},
        {"FULL", KW_FULL},
        {"LIMIT", KW_LIMIT},
        {"MAX", KW_MAX},
        {"NOT", KW_NOT},
        {"NULL", KW_NULL},
        {"OFF", KW_OFF},
        {"OFFSET", KW_OFFSET},
        {"ON", KW_ON},
        {"OR", KW_OR},
        {"ORDER", KW_ORDER},
        {"PERCENT", KW_PERCENT},
        {"PRAGMA", KW_PRAGMA},
        {"ROWCOUNT", KW_ROWCOUNT},
        {"SELECT", KW_SELECT},
        {"SET", KW_SET},
        {"THEN", KW_THEN},
        {"TOP", KW_TOP},
        {"TRANSACTION", KW_TRANSACTION},
        {"TRUNCATE", KW_TRUNCATE},
        {"UNION", KW_UNION},
        {"UPDATE", KW_UPDATE},
        {"VALUES", KW_VALUES},
        {"WHEN", KW_WHEN},
        {"WHERE", KW_WHERE},
        {"WITH", KW_WITH},
        {"NOLOCK", KW_HINT}, {"READUNCOMMITTED", KW_HINT}, {"UPDLOCK", KW_HINT}, {"ROWLOCK", KW_HINT},
        {"HOLDLOCK", KW_HINT}, {"READPAST", KW_HINT}, {"NOWAIT", KW_HINT}, {"TABLOCK", KW_HINT},
        {"TABLOCKX", KW_HINT}, {"PAGLOCK", KW_HINT}, {"XLOCK", KW_HINT}, {"READCOMMITTED", KW_HINT},
        {"REPEATABLEREAD", KW_HINT}, {"SERIALIZABLE", KW_HINT}, {"FORCESEEK", KW_HINT}, {"NOEXPAND", KW_HINT},
        {"FORCESCAN", KW_HINT}, {"READCOMMITTEDLOCK", KW_HINT}, {"SNAPSHOT", KW_HINT},
    };
    return map;
}

// Keywords by length, so a name is compared with few candidates.
constexpr size_t kMaxKeyword = 24;
// An array of kMaxKeyword + 1 lists, one per key length, allocated once and kept for the program's
// life. Each entry points at a key string of the static map, which lives as long. The longest key,
// READCOMMITTEDLOCK, has 17 bytes, well under the bound.
const std::vector<std::pair<const char*, Kw>>* keywordsByLength()
{
    static const auto* table = [] {
        auto* t = new std::vector<std::pair<const char*, Kw>>[kMaxKeyword + 1];
        for (const auto& kv : keywords())
            if (kv.first.size() <= kMaxKeyword)
                t[kv.first.size()].emplace_back(kv.first.c_str(), kv.second);
        return t;
    }();
    return table;
}

// Looks in the list for the word's length and compares first letters before the full case-blind
// compare. For example, "nolock" goes to the length-6 list, passes the 'N' check on NOLOCK and
// returns KW_HINT.
Kw classify(const std::string& word)
{
    // Guards the array index: a longer word cannot be a keyword anyway.
    if (word.size() > kMaxKeyword)
        return KW_NONE;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    for (const auto& candidate : keywordsByLength()[word.size()])
        if (candidate.first[0] == first && strcasecmp(candidate.first, word.c_str()) == 0)
            return candidate.second;
    return KW_NONE;
}


// '#' can start a word, so a temporary table name such as #t is one Word token. '$' may only
// follow the first byte.
bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c >= 0x80; }


bool isPunct(const Token& t, const char* p) { return t.type == Tok::Punct && t.text == p; }

// Tokenizes T-SQL; comments vanish. Returns false with an error text on an
// unterminated literal or name.
bool tokenize(const std::string& s, std::vector<Token>& out, std::string& error)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Blanks only separate tokens; output spacing is decided again later by needsSpace.
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // The comment runs up to the newline, and the newline itself is then skipped as a blank.
        // The comment's text never becomes a token.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
            continue;
        }
        Token t;
        t.begin = i;
        // An N'...' string loses its prefix and becomes a plain String token. A doubled quote
        // inside stands for one quote, so 'it''s' holds it's.
        if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            size_t j = c == '\'' ? i + 1 : i + 2;
            std::string v;
            for (;;) {
                if (j >= n) {
                    // The error carries what was read up to the end, in SQL Server's wording.
                    error = "Unclosed quotation mark after the character string '" + v + "'.";
                    return false;
                }
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        v += '\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                v += s[j++];
            }
            t.type = Tok::String;
            t.text = std::move(v);
            i = j;
        } else if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            size_t j = i + 1;
            std::string v;
            for (;;) {
                if (j >= n) {
                    error = "Unclosed quoted name.";
                    return false;
                }
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) {
                        v += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                v += s[j++];
            }
            t.type = Tok::QuotedIdent;
            t.text = std::move(v);
            i = j;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            if (c == '0' && j + 1 < n && (s[j + 1] == 'x' || s[j + 1] == 'X')) {
                j += 2;
                while (j < n && std::isxdigit(static_cast<unsigned char>(s[j])))
                    ++j;
            } else {
                // Digits and dots run together greedily, so "1.2.3" becomes one token. parseNumber
                // then refuses it, and it is written back as it stood.
                while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                    ++j;
                // The e joins the number only when digits follow, with an optional sign. In "1e"
                // the e is left to start a word.
                if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                    size_t k = j + 1;
                    if (k < n && (s[k] == '+' || s[k] == '-'))
                        ++k;
                    if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
                        j = k;
                        while (j < n && std::isdigit(static_cast<unsigned char>(s[j])))
                            ++j;
                    }
                }
            }
            t.type = Tok::Number;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (c == '@') {
            size_t j = i + 1;
            // '@' is allowed after the first byte, so @@ROWCOUNT is one Variable token.
            while (j < n && (isWordChar(static_cast<unsigned char>(s[j])) || s[j] == '@'))
                ++j;
            t.type = Tok::Variable;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (isWordStart(c)) {
            size_t j = i + 1;
            while (j < n && isWordChar(static_cast<unsigned char>(s[j])))
                ++j;
            t.type = Tok::Word;
            t.text = s.substr(i, j - i);
            t.kw = classify(t.text);
            i = j;
        } else {
            // Each pair is tried before falling back to a single byte, so "<=" stays one token and
            // "< =" stays two.
            static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||", "::", "==", "<<", ">>"};
            t.type = Tok::Punct;
            t.text = s.substr(i, 1);
            for (const char* p : twoChar)
                if (i + 1 < n && s[i] == p[0] && s[i + 1] == p[1]) {
                    t.text = p;
                    break;
                }
            i += t.text.size();
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    return true;
}

Token punct(const char* p)
{
    // punct, word and number build tokens for rewritten output. number defaults to keep, so a
    // length or limit the rewrite inserts is never pulled out as a parameter.
    Token t;
    t.type = Tok::Punct;
    t.text = p;
    return t;
}
Token word(const std::string& w)
{
    Token t;
    t.type = Tok::Word;
    t.text = w;
    t.kw = classify(w);
    return t;
}
Token number(const std::string& v, bool keep = true)
{
    Token t;
    t.type = Tok::Number;
    t.text = v;
    t.keep = keep;
    return t;
}

// Index of the parenthesis closing the one at `open`, or npos.
size_t matchParen(const std::vector<Token>& t, size_t open)
{
    // t[open] must be "(", which sets depth to 1. For "f ( a ( b ) )" with open at the first "(",
    // depth goes 1, 2, 1, 0 and the last token is returned.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (isPunct(t[i], "("))
            ++depth;
        else if (isPunct(t[i], ")") && --depth == 0)
            return i;
    }
    return std::string::npos;
}

bool isTableHint(const Token& t) { return t.kw == KW_HINT; }

// True when tokens (open, close) hold only table hints separated by commas.
bool onlyHints(const std::vector<Token>& t, size_t open, size_t close)
{
    // Empty parentheses are no hint list, so a call such as f() keeps them.
    if (close <= open + 1)
        return false;
    bool any = false;
    for (size_t i = open + 1; i < close; ++i) {
        if (isPunct(t[i], ","))
            continue;
        if (isTableHint(t[i])) {
            any = true;
            continue;
        }
        // An INDEX hint takes either a parenthesized list or "= name". Any other shape makes the
        // whole group something other than hints.
        if (t[i].type == Tok::Word && strcasecmp(t[i].text.c_str(), "INDEX") == 0) {
            // INDEX(a, b) or INDEX = a
            if (i + 1 < close && isPunct(t[i + 1], "(")) {
                const size_t end = matchParen(t, i + 1);
                if (end == std::string::npos || end >= close)
                    return false;
                i = end;
            } else if (i + 2 < close && isPunct(t[i + 1], "=")) {
                i += 2;
            } else {
                return false;
            }
            any = true;
            continue;
        }
        return false;
    }
    // The group counts as hints only if it held at least one of them, not commas alone.
    return any;
}

void removeTableHints(std::vector<Token>& t)
{
    std::vector<Token> out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        // WITH (NOLOCK, INDEX(ix)) is dropped together with its WITH. A WITH followed by anything
        // but a hint list, such as a common table expression, stays.
        if ((t[i]).kw == KW_WITH && i + 1 < t.size() && isPunct(t[i + 1], "(")) {
            const size_t close = matchParen(t, i + 1);
            if (close != std::string::npos && onlyHints(t, i + 1, close)) {
                i = close;
                continue;
            }
        }
        // The older form without WITH, t (NOLOCK), is recognized only right after a name, read
        // from the output built so far.
        if (isPunct(t[i], "(") && !out.empty() &&
            (out.back().type == Tok::Word || out.back().type == Tok::QuotedIdent)) {
            const size_t close = matchParen(t, i);
            if (close != std::string::npos && onlyHints(t, i, close)) {
                i = close;
                continue;
            }
        }
        out.push_back(std::move(t[i]));
    }
    t.swap(out);
}

// length is -2 when no length was written and -1 for MAX and for types read as unbounded.
struct SqlType {
    enum Kind { None, Text, Integer, Real, Numeric, DateTime, Other } kind = None;
    long long length = -2; // -2 none given, -1 MAX
};

// Reads a type name with optional arguments at t[i]; returns the index after it.
size_t readType(const std::vector<Token>& t, size_t i, size_t limit, SqlType& type)
{
    // Returns i unchanged when t[i] is no word, so type stays None. Only the first argument in
    // parentheses is read: decimal(10,2) stores 10, which the Numeric cast then ignores.
    if (i >= limit || t[i].type != Tok::Word)
        return i;
    const std::string& w = t[i].text;
    auto eq = [&](const char* x) { return strcasecmp(w.c_str(), x) == 0; };
    if (eq("varchar") || eq("nvarchar") || eq("char") || eq("nchar") || eq("text") || eq("ntext") ||
        eq("sysname") || eq("uniqueidentifier") || eq("xml"))
        type.kind = SqlType::Text;
    else if (eq("int") || eq("bigint") || eq("smallint") || eq("tinyint") || eq("bit") || eq("integer"))
        type.kind = SqlType::Integer;
    else if (eq("float") || eq("real"))
        type.kind = SqlType::Real;
    else if (eq("decimal") || eq("numeric") || eq("money") || eq("smallmoney"))
        type.kind = SqlType::Numeric;
    else if (eq("datetime") || eq("date") || eq("smalldatetime") || eq("datetime2") || eq("datetimeoffset") ||
             eq("time"))
        type.kind = SqlType::DateTime; // held as text, compared as text
    else
        type.kind = SqlType::Other;
    // sysname is a fixed nvarchar(128); text, ntext, xml and uniqueidentifier get no cut.
    if (eq("sysname"))
        type.length = 128;
    else if (eq("text") || eq("ntext") || eq("xml") || eq("uniqueidentifier"))
        type.length = -1;
    ++i;
    if (i < limit && isPunct(t[i], "(")) {
        const size_t close = matchParen(t, i);
        // When the parentheses are unmatched or run past limit, the index of "(" is returned and
        // the length is left as it was.
        if (close == std::string::npos || close > limit)
            return i;
        if (close > i + 1) {
            if ((t[i + 1]).kw == KW_MAX)
                type.length = -1;
            else if (t[i + 1].type == Tok::Number)
                type.length = std::atoll(t[i + 1].text.c_str());
        }
        i = close + 1;
    }
    return i;
}

// Emits CAST(expr AS type) the way SQL Server evaluates it.
void emitCast(std::vector<Token>& out, std::vector<Token> expr, const SqlType& type,
              const std::vector<Token>& typeTokens)
{
    // Every text type goes through tsql_varchar, which cuts to the length. A length of -1 reaches
    // it as a negative n and the text comes back uncut. For example, CAST(42 AS varchar(1))
    // becomes tsql_varchar(42, 1), which gives "*".
    if (type.kind == SqlType::Text) {
        // varchar without a length is varchar(30) in CAST and CONVERT.
        const long long len = type.length == -2 ? 30 : type.length;
        out.push_back(word("tsql_varchar"));
        out.push_back(punct("("));
        for (Token& e : expr)
            out.push_back(std::move(e));
        out.push_back(punct(","));
        out.push_back(number(std::to_string(len)));
        out.push_back(punct(")"));
        return;
    }
    out.push_back(word("CAST"));
    out.push_back(punct("("));
    for (Token& e : expr)
        out.push_back(std::move(e));
    out.push_back(word("AS"));
    switch (type.kind) {
    case SqlType::Integer: out.push_back(word("INTEGER")); break;
    case SqlType::Real: out.push_back(word("REAL")); break;
    case SqlType::Numeric: out.push_back(word("NUMERIC")); break;
    // Date and time values are kept as text, so the cast is to TEXT.
    case SqlType::DateTime: out.push_back(word("TEXT")); break;
    default:
        // Any other type is written as the source spelled it, with its tokens kept literal.
        for (Token tt : typeTokens) {
            tt.keep = true; // binary(16): the length is part of the type
            out.push_back(std::move(tt));
        }
    }
    out.push_back(punct(")"));
}

// CAST(x AS type), CONVERT(type, x[, style]), ISNULL( -> IFNULL(. Runs
// innermost-first by recursing into the arguments.
std::vector<Token> rewriteFunctions(std::vector<Token> t)
{
    // Text in the separator scan means a depth of 0 just inside the call's parentheses. For
    // CONVERT(type, expr, style), sep is the first top-level comma and sep2 the second, so expr
    // lies between them and the style is dropped here. For example, CONVERT(varchar(10), d, 120)
    // gives tsql_varchar(d, 10).
    std::vector<Token> out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const bool call = i + 1 < t.size() && isPunct(t[i + 1], "(");
        // Only the name is replaced. The "(" and the arguments go through the loop as usual, so
        // calls inside them are rewritten too.
        if (call && (t[i]).kw == KW_ISNULL) {
            out.push_back(word("IFNULL"));
            continue;
        }
        if (call && ((t[i]).kw == KW_CAST || (t[i]).kw == KW_CONVERT)) {
            const size_t close = matchParen(t, i + 1);
            if (close == std::string::npos)
                break;
            const bool isCast = (t[i]).kw == KW_CAST;
            // Find the top-level AS (CAST) or comma (CONVERT) inside.
            size_t sep = std::string::npos, sep2 = close;
            int depth = 0;
            for (size_t k = i + 2; k < close; ++k) {
                if (isPunct(t[k], "("))
                    ++depth;
                else if (isPunct(t[k], ")"))
                    --depth;
                else if (depth == 0) {
                    if (isCast && sep == std::string::npos && (t[k]).kw == KW_AS)
                        sep = k;
                    else if (!isCast && isPunct(t[k], ",")) {
                        if (sep == std::string::npos)
                            sep = k;
                        else if (sep2 == close)
                            sep2 = k;
                    }
                }
            }
            // Without an AS or a comma at the top level, the CAST or CONVERT word is copied as it
            // is and its arguments are walked one by one.
            if (sep != std::string::npos) {
                SqlType type;
                std::vector<Token> expr, typeTokens;
                if (isCast) {
                    expr.assign(t.begin() + i + 2, t.begin() + sep);
                    readType(t, sep + 1, close, type);
                    typeTokens.assign(t.begin() + sep + 1, t.begin() + close);
                } else {
                    expr.assign(t.begin() + sep + 1, t.begin() + sep2);
                    readType(t, i + 2, sep, type);
                    typeTokens.assign(t.begin() + i + 2, t.begin() + sep);
                }
                // Only the expression is rewritten recursively, which handles a CAST nested inside
                // a CAST. The type tokens are used as they stand.
                emitCast(out, rewriteFunctions(std::move(expr)), type, typeTokens);
                i = close;
                continue;
            }
        }
        out.push_back(std::move(t[i]));
    }
    return out;
}

// SELECT [DISTINCT] TOP n / TOP (n) -> LIMIT at the end of that SELECT.
bool rewriteTop(std::vector<Token>& t, std::string& error)
{
    // For example, "SELECT TOP 5 a FROM t ORDER BY a" becomes "SELECT a FROM t ORDER BY a LIMIT
    // 5". The TOP word and its count are gone after the swap, so the loop, which goes on from i
    // over the new list, does not rewrite it twice.
    for (size_t i = 0; i < t.size(); ++i) {
        if ((t[i]).kw != KW_SELECT)
            continue;
        size_t j = i + 1;
        if (j < t.size() && ((t[j]).kw == KW_DISTINCT || (t[j]).kw == KW_ALL))
            ++j;
        if (j >= t.size() || (t[j]).kw != KW_TOP)
            continue;
        std::vector<Token> limit;
        size_t after;
        if (j + 1 < t.size() && isPunct(t[j + 1], "(")) {
            const size_t close = matchParen(t, j + 1);
            if (close == std::string::npos) {
                error = "Incorrect syntax near 'TOP'.";
                return false;
            }
            // TOP (expr) keeps its parentheses: the clause becomes LIMIT (expr).
            limit.assign(t.begin() + j + 1, t.begin() + close + 1);
            after = close + 1;
        } else if (j + 1 < t.size() && (t[j + 1].type == Tok::Number || t[j + 1].type == Tok::Variable)) {
            limit.push_back(t[j + 1]);
            after = j + 2;
        } else {
            error = "Incorrect syntax near 'TOP'.";
            return false;
        }
        if (after < t.size() && (t[after]).kw == KW_PERCENT) {
            error = "TOP ... PERCENT is not supported.";
            return false;
        }
        // End of this SELECT: a ')' closing an enclosing group, or the end.
        int depth = 0;
        size_t end = t.size();
        for (size_t k = after; k < t.size(); ++k) {
            if (isPunct(t[k], "("))
                ++depth;
            else if (isPunct(t[k], ")")) {
                if (depth == 0) {
                    end = k;
                    break;
                }
                --depth;
            } else if (depth == 0 && isPunct(t[k], ";")) {
                end = k;
                break;
            }
        }
        std::vector<Token> out(t.begin(), t.begin() + j);
        out.insert(out.end(), t.begin() + after, t.begin() + end);
        out.push_back(word("LIMIT"));
        // The count is marked keep so it stays a literal in the text. A @variable still becomes a
        // parameter, since only literals are pulled out.
        for (Token& l : limit)
            l.keep = true;
        out.insert(out.end(), limit.begin(), limit.end());
        out.insert(out.end(), t.begin() + end, t.end());
        t.swap(out);
    }
    return true;
}

// An empty IN list is a syntax error for SQL Server. SQLite takes it, so the adapter reports the
// error itself.
bool findEmptyIn(const std::vector<Token>& t)
{
    for (size_t i = 0; i + 2 < t.size(); ++i)
        if ((t[i]).kw == KW_IN && isPunct(t[i + 1], "(") && isPunct(t[i + 2], ")"))
            return true;
    return false;
}

// Tokens that end a condition which could be split on OR: a comma, a semicolon, or a clause or
// CASE keyword.
bool isSegmentBreak(const Token& t)
{
    if (isPunct(t, ",") || isPunct(t, ";"))
        return true;
    switch (t.kw) {
    case KW_SELECT: case KW_FROM: case KW_WHERE: case KW_GROUP: case KW_ORDER: case KW_HAVING:
    case KW_LIMIT: case KW_UNION: case KW_EXCEPT: case KW_INTERSECT: case KW_ON: case KW_JOIN:
    case KW_LEFT: case KW_RIGHT: case KW_INNER: case KW_OUTER: case KW_CROSS: case KW_FULL:
    case KW_SET: case KW_VALUES: case KW_WHEN: case KW_THEN: case KW_ELSE: case KW_END:
    case KW_CASE: case KW_AS: case KW_INTO: case KW_BY:
        return true;
    default:
        return false;
    }
}

// Needs r > l. It halves [l, r) at the midpoint and puts each half in parentheses, so n terms nest
// about log2(n) deep. Four terms give ((a) OR (b)) OR ((c) OR (d)).
void emitBalanced(std::vector<Token>& out, const std::vector<std::vector<Token>>& terms, size_t l, size_t r)
{
    out.push_back(punct("("));
    if (r - l == 1) {
        out.insert(out.end(), terms[l].begin(), terms[l].end());
    } else {
        const size_t m = l + (r - l) / 2;
        emitBalanced(out, terms, l, m);
        out.push_back(word("OR"));
        emitBalanced(out, terms, m, r);
    }
    out.push_back(punct(")"));
}

// Long flat OR chains become a balanced tree: SQLite caps expression depth
// at 1000 and a chain of n ORs is n deep.
std::vector<Token> balanceOrChains(const std::vector<Token>& t, size_t from, size_t to, size_t threshold)
{
    std::vector<Token> out;
    out.reserve(to - from);
    size_t i = from;
    while (i < to) {
        // A segment starts after WHERE/ON/HAVING/WHEN or '(' and runs to the
        // next break at its own depth.
        const Token& start = t[i];
        // A parenthesized group is first tried as one whole OR chain. If it holds a segment break
        // at its own top level, its inside is walked again on its own instead.
        const bool opens = isPunct(start, "(");
        const bool condStart = opens || (start).kw == KW_WHERE || (start).kw == KW_ON || (start).kw == KW_HAVING || (start).kw == KW_WHEN;
        if (opens) {
            const size_t close = matchParen(t, i);
            if (close == std::string::npos || close > to) {
                out.insert(out.end(), t.begin() + i, t.begin() + to);
                break;
            }
            // Try the whole group as one condition; else recurse inside it.
            std::vector<std::vector<Token>> terms(1);
            bool clean = true;
            int depth = 0;
            for (size_t k = i + 1; k < close; ++k) {
                if (isPunct(t[k], "("))
                    ++depth;
                else if (isPunct(t[k], ")"))
                    --depth;
                if (depth == 0 && (t[k]).kw == KW_OR) {
                    terms.emplace_back();
                    continue;
                }
                if (depth == 0 && isSegmentBreak(t[k]))
                    clean = false;
                terms.back().push_back(t[k]);
            }
            out.push_back(t[i]);
            // terms.size() is the count of top-level ORs plus one. Each term is balanced again
            // first, since it may hold long chains inside its own parentheses.
            if (clean && terms.size() > threshold) {
                for (auto& term : terms)
                    term = balanceOrChains(term, 0, term.size(), threshold);
                emitBalanced(out, terms, 0, terms.size());
            } else {
                std::vector<Token> inner = balanceOrChains(t, i + 1, close, threshold);
                out.insert(out.end(), inner.begin(), inner.end());
            }
            out.push_back(t[close]);
            i = close + 1;
            continue;
        }
        out.push_back(start);
        ++i;
        if (!condStart)
            continue;
        // Collect the condition after WHERE/ON/HAVING/WHEN at this depth.
        size_t k = i;
        int depth = 0;
        std::vector<std::vector<Token>> terms(1);
        bool clean = true;
        for (; k < to; ++k) {
            if (isPunct(t[k], "("))
                ++depth;
            else if (isPunct(t[k], ")")) {
                if (depth == 0)
                    break;
                --depth;
            }
            if (depth == 0 && isSegmentBreak(t[k])) {
                if ((t[k]).kw == KW_CASE || (t[k]).kw == KW_END || (t[k]).kw == KW_SELECT || isPunct(t[k], ","))
                    clean = false;
                break;
            }
            if (depth == 0 && (t[k]).kw == KW_OR) {
                terms.emplace_back();
                continue;
            }
            terms.back().push_back(t[k]);
        }
        // With threshold 3, "WHERE a=1 OR b=2 OR c=3 OR d=4" has four terms and becomes WHERE
        // ((a=1) OR (b=2)) OR ((c=3) OR (d=4)). When the condition is not balanced, i stays put,
        // and its tokens are copied one by one on the following rounds, with their groups still
        // visited.
        if (clean && terms.size() > threshold) {
            for (auto& term : terms)
                term = balanceOrChains(term, 0, term.size(), threshold);
            emitBalanced(out, terms, 0, terms.size());
            i = k;
        }
    }
    return out;
}

bool startsDdl(const std::vector<Token>& t)
{
    return !t.empty() && ((t[0]).kw == KW_CREATE || (t[0]).kw == KW_ALTER || (t[0]).kw == KW_DROP || (t[0]).kw == KW_PRAGMA);
}

// Marks literals that must stay in the text: ORDER/GROUP BY positions, aliases,
// everything in DDL.
void markKeptLiterals(std::vector<Token>& t)
{
    if (startsDdl(t)) {
        for (Token& x : t)
            x.keep = true;
        return;
    }
    // Depths at which an ORDER BY / GROUP BY list is open.
    std::vector<int> byDepths;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        Token& x = t[i];
        if (isPunct(x, "(")) {
            ++depth;
            continue;
        }
        if (isPunct(x, ")")) {
            // Leaving a depth also closes any ORDER BY or GROUP BY list opened inside it.
            while (!byDepths.empty() && byDepths.back() >= depth)
                byDepths.pop_back();
            --depth;
            continue;
        }
        if ((x).kw == KW_BY && i > 0 && ((t[i - 1]).kw == KW_ORDER || (t[i - 1]).kw == KW_GROUP)) {
            byDepths.push_back(depth);
            continue;
        }
        if (x.type == Tok::Word && !byDepths.empty() && byDepths.back() == depth &&
            ((x).kw == KW_LIMIT || (x).kw == KW_OFFSET || (x).kw == KW_UNION || (x).kw == KW_HAVING || (x).kw == KW_EXCEPT ||
             (x).kw == KW_INTERSECT || (x).kw == KW_ORDER))
            byDepths.pop_back();
        if (x.type != Tok::Number && x.type != Tok::String)
            continue;
        const Token* prev = i > 0 ? &t[i - 1] : nullptr;
        if (prev && (*prev).kw == KW_AS)
            x.keep = true;
        // A number directly after BY, or after a comma in an open BY list at the same depth, is a
        // column position such as ORDER BY 2. Bound as a parameter, it would be a constant and no
        // longer pick a column.
        if (x.type == Tok::Number && prev && !byDepths.empty() && byDepths.back() == depth &&
            ((*prev).kw == KW_BY || isPunct(*prev, ",")))
            x.keep = true;
        // 0x literals stay as written: strtod in parseNumber would read 0x1F as the real 31.0.
        if (x.type == Tok::Number && x.text.size() > 1 && (x.text[1] == 'x' || x.text[1] == 'X'))
            x.keep = true;
    }
}

// The result is an Integer when the text has no '.', 'e' or 'E' and strtoll reads all of it
// without overflow. Otherwise strtod is tried. For example, "9223372036854775808" overflows
// strtoll and becomes the real 9.223372036854776e18, while "1.2.3" is refused because bytes are
// left over.
bool parseNumber(const std::string& s, SqlLiteral& lit)
{
    errno = 0;
    char* end = nullptr;
    if (s.find_first_of(".eE") == std::string::npos) {
        const long long v = std::strtoll(s.c_str(), &end, 10);
        if (errno == 0 && end && *end == '\0') {
            lit.kind = SqlLiteral::Integer;
            lit.i = v;
            return true;
        }
        errno = 0;
    }
    const double d = std::strtod(s.c_str(), &end);
    if (errno != 0 || !end || *end != '\0')
        return false;
    lit.kind = SqlLiteral::Real;
    lit.d = d;
    return true;
}

// Wraps v in q and doubles each q inside, as the tokenizer undoes on reading.
void appendQuoted(std::string& out, const std::string& v, char q)
{
    out += q;
    for (char c : v) {
        out += c;
        if (c == q)
            out += q;
    }
    out += q;
}

// Decides the spacing of the rebuilt text. No space goes after "(" or ".", none before ")", ",",
// "." or ";", and none before "(" directly after a name, so "f (x)" comes out as "f(x)" and "a .
// b" as "a.b".
bool needsSpace(const std::string& out, const Token& t)
{
    if (out.empty())
        return false;
    const char last = out.back();
    if (last == '(' || last == '.')
        return false;
    if (t.type == Tok::Punct && (t.text == ")" || t.text == "," || t.text == "." || t.text == ";"))
        return false;
    if (t.type == Tok::Punct && t.text == "(" && (std::isalnum(static_cast<unsigned char>(last)) || last == '_'))
        return false;
    return true;
}

} // namespace

// DELETE [FROM] target FROM sources [WHERE cond], SQL Server's delete through
// a join, becomes DELETE FROM table WHERE rowid IN (SELECT target.rowid FROM
// sources [WHERE cond]); target may be an alias of a source.
void rewriteDeleteJoin(std::vector<Token>& t)
{
    // A plain "DELETE FROM t WHERE ..." has WHERE, not FROM, after the table and is left as it is.
    // For example, "DELETE a FROM t a JOIN u ON ..." becomes "DELETE FROM t WHERE rowid IN (SELECT
    // a.rowid FROM t a JOIN u ON ...)".
    if (t.empty() || t[0].kw != KW_DELETE)
        return;
    size_t i = 1;
    if (i < t.size() && t[i].kw == KW_FROM)
        ++i;
    if (i + 1 >= t.size() || (t[i].type != Tok::Word && t[i].type != Tok::QuotedIdent) || t[i + 1].kw != KW_FROM)
        return;
    const Token target = t[i];
    const size_t sources = i + 2;
    // The target's table: itself, or the table it names as an alias.
    Token table = target;
    int depth = 0;
    for (size_t k = sources; k < t.size(); ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        // The alias is looked for only at the top level and past the first source, since the first
        // source itself cannot be an alias.
        if (depth != 0 || k == sources)
            continue;
        const bool aliasHere = (t[k].type == Tok::Word || t[k].type == Tok::QuotedIdent) &&
                               strcasecmp(t[k].text.c_str(), target.text.c_str()) == 0;
        if (!aliasHere)
            continue;
        size_t prev = k - 1;
        if (t[prev].kw == KW_AS && prev > sources)
            --prev;
        // A keyword before the match, such as JOIN in "JOIN a", means the match is itself a table
        // name, not an alias, so the target is kept as its own table.
        if ((t[prev].type == Tok::Word && t[prev].kw == KW_NONE) || t[prev].type == Tok::QuotedIdent) {
            table = t[prev];
            break;
        }
    }
    std::vector<Token> out;
    out.reserve(t.size() + 12);
    out.push_back(word("DELETE"));
    out.push_back(word("FROM"));
    out.push_back(table);
    out.push_back(word("WHERE"));
    out.push_back(word("rowid"));
    out.push_back(word("IN"));
    out.push_back(punct("("));
    out.push_back(word("SELECT"));
    out.push_back(target);
    out.push_back(punct("."));
    out.push_back(word("rowid"));
    out.push_back(word("FROM"));
    out.insert(out.end(), t.begin() + static_cast<long>(sources), t.end());
    out.push_back(punct(")"));
    t.swap(out);
}

AdaptedSql adaptFully(const std::string& text, const AdaptOptions& options)
{
    AdaptedSql result;
    std::vector<Token> t;
    if (!tokenize(text, t, result.error))
        return result;
    // Only the passes this text needs.
    bool in = false, hint = false, func = false, top = false, dbo = false;
    // OR chains are balanced only when the whole text has at least the threshold's count of ORs.
    size_t ors = 0;
    for (const Token& x : t) {
        switch (x.kw) {
        case KW_DBO: dbo = true; break;
        case KW_IN: in = true; break;
        case KW_HINT: hint = true; break;
        case KW_ISNULL:
        case KW_CAST:
        case KW_CONVERT: func = true; break;
        case KW_TOP: top = true; break;
        case KW_OR: ++ors; break;
        default: break;
        }
    }
    // The order of the passes matters. Hints go before the function rewrite, TOP before the delete
    // rewrite, and markKeptLiterals runs last so it sees the tokens the rewrites inserted.
    if (dbo) {
        // The owner schema: every object here is the database's own.
        std::vector<Token> out;
        out.reserve(t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            // "dbo." is dropped only when no "." comes before it, so a three-part name such as
            // x.dbo.t keeps it.
            if (t[i].kw == KW_DBO && i + 1 < t.size() && isPunct(t[i + 1], ".") &&
                (i == 0 || !isPunct(t[i - 1], "."))) {
                ++i;
                continue;
            }
            out.push_back(std::move(t[i]));
        }
        t.swap(out);
    }
    if (in && findEmptyIn(t)) {
        result.error = "Incorrect syntax near ')'.";
        return result;
    }
    if (hint)
        removeTableHints(t);
    if (func)
        t = rewriteFunctions(std::move(t));
    if (top && !rewriteTop(t, result.error))
        return result;
    rewriteDeleteJoin(t);
    if (ors >= options.orBalanceThreshold)
        t = balanceOrChains(t, 0, t.size(), options.orBalanceThreshold);
    markKeptLiterals(t);

    // Which literals become parameters; past SQLite's bound none do.
    std::vector<SqlLiteral> values(t.size());
    std::vector<char> pulled(t.size(), 0);
    size_t literalCount = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.keep)
            continue;
        if (x.type == Tok::Number && parseNumber(x.text, values[i])) {
            pulled[i] = 1;
            ++literalCount;
        } else if (x.type == Tok::String) {
            values[i].kind = SqlLiteral::Text;
            values[i].text = x.text;
            pulled[i] = 1;
            ++literalCount;
        }
    }
    // Either every pulled literal becomes a parameter or none does. @variables are numbered after
    // the literals. For example, with firstParameter 1, "a = 'x' AND b = @v AND c = 5" becomes "a
    // = ?1 COLLATE NOCASE AND b = ?3 AND c = ?2".
    const bool parameterize = options.parameterize && literalCount <= kMaxParameters;
    const int firstVariable = options.firstParameter + (parameterize ? static_cast<int>(literalCount) : 0);

    std::string& out = result.sql;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (needsSpace(out, x))
            out += ' ';
        if (parameterize && pulled[i]) {
            out += '?';
            out += std::to_string(options.firstParameter + static_cast<int>(result.literals.size()));
            // Text compares ignoring case, bound or written out; a kept string has no COLLATE,
            // since it may be an alias.
            if (x.type == Tok::String)
                out += " COLLATE NOCASE";
            result.literals.push_back(std::move(values[i]));
            continue;
        }
        switch (x.type) {
        case Tok::Word:
        case Tok::Punct:
            out += x.text;
            break;
        case Tok::Variable: {
            size_t v = 0;
            // Variables match case-blind, so @V and @v share one parameter, in the order each name
            // first appears.
            while (v < result.variables.size() && strcasecmp(result.variables[v].c_str(), x.text.c_str()) != 0)
                ++v;
            if (v == result.variables.size())
                result.variables.push_back(x.text);
            out += '?';
            out += std::to_string(firstVariable + static_cast<int>(v));
            break;
        }
        case Tok::QuotedIdent:
            appendQuoted(out, x.text, '"');
            break;
        case Tok::Number:
            out += x.text;
            break;
        case Tok::String:
            appendQuoted(out, x.text, '\'');
            if (!x.keep)
                out += " COLLATE NOCASE";
            break;
        }
    }
    return result;
}

namespace {

// The shape of a text: its literals replaced by a marker, their values pulled
// out. Texts of one shape adapt alike, so the adapted SQL is kept per shape and
// a text that repeats with other values is only scanned, not re-adapted.
// False when the text has something the scan does not follow.
bool scanShape(const std::string& s, std::string& shape, std::vector<SqlLiteral>& literals)
{
    shape.clear();
    literals.clear();
    shape.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    auto wordChar = [](unsigned char c) { return isWordChar(c) || c == '@'; };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A digit or an N' after a name byte belongs to the name, as in t1 or colN'...', and
        // starts no literal.
        const bool afterWord = i > 0 && wordChar(static_cast<unsigned char>(s[i - 1]));
        if (c == '\'' || ((c == 'N' || c == 'n') && !afterWord && i + 1 < n && s[i + 1] == '\'')) {
            size_t j = c == '\'' ? i + 1 : i + 2;
            SqlLiteral lit;
            lit.kind = SqlLiteral::Text;
            for (;;) {
                if (j >= n)
                    return false;
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        lit.text += '\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                lit.text += s[j++];
            }
            shape += '\x01';
            literals.push_back(std::move(lit));
            i = j;
        } else if (std::isdigit(c) && !afterWord) {
            size_t j = i;
            while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                ++j;
            if (j < n && (wordChar(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                return false; // exponents, hex, odd forms: leave to the full pass
            SqlLiteral lit;
            if (!parseNumber(s.substr(i, j - i), lit))
                return false;
            shape += '\x02';
            literals.push_back(std::move(lit));
            i = j;
        } else if (c == '[' || c == '"' || c == '-' || c == '/' || c == 1 || c == 2) {
            // Quoted names and comments may hold anything; a minus is fine
            // unless it starts a comment.
            if (c == '-' && !(i + 1 < n && s[i + 1] == '-')) {
                shape += '-';
                ++i;
                continue;
            }
            if (c == '/' && !(i + 1 < n && s[i + 1] == '*')) {
                shape += '/';
                ++i;
                continue;
            }
            return false;
        } else {
            shape += static_cast<char>(c);
            ++i;
        }
    }
    return true;
}

struct ShapeEntry {
    std::string sql;
    std::vector<std::string> variables;
};

// Once the cache is full it is emptied as a whole, not trimmed by one.
constexpr size_t kShapeCacheSize = 2048;
// One cache per thread, so no lock is taken.
thread_local std::unordered_map<std::string, ShapeEntry> t_shapes;

// Compares kind, integer and text for each item, and the double only for reals, in order. Equal
// lists mean the full pass pulled every literal the scan found.
bool sameLiterals(const std::vector<SqlLiteral>& a, const std::vector<SqlLiteral>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].i != b[i].i || a[i].text != b[i].text)
            return false;
        if (a[i].kind == SqlLiteral::Real && !(a[i].d == b[i].d))
            return false;
    }
    return true;
}

} // namespace

AdaptedSql adaptTSql(const std::string& text, const AdaptOptions& options)
{
    // The cache key holds no threshold, so only the default threshold and parameterized output use
    // it.
    if (!options.parameterize || options.orBalanceThreshold != AdaptOptions().orBalanceThreshold)
        return adaptFully(text, options);
    std::string key;
    std::vector<SqlLiteral> literals;
    // The first parameter is part of the key because the numbers in the cached text depend on it.
    if (!scanShape(text, key, literals) || literals.size() > kMaxParameters)
        return adaptFully(text, options);
    key += '\x03';
    key += std::to_string(options.firstParameter);
    auto it = t_shapes.find(key);
    if (it != t_shapes.end()) {
        AdaptedSql hit;
        hit.sql = it->second.sql;
        // The cached text is reused and only the values come from this text's scan, in the same
        // order as the text's markers.
        hit.variables = it->second.variables;
        hit.literals = std::move(literals);
        return hit;
    }
    AdaptedSql full = adaptFully(text, options);
    // Kept only when every literal became a parameter, in the text's order:
    // then another text of this shape differs only in the values.
    if (full.error.empty() && sameLiterals(full.literals, literals)) {
        // A full pass that kept any literal in the text (a TOP count, ORDER BY 1, AS 'x', DDL)
        // yields fewer literals than the scan, and is not cached.
        if (t_shapes.size() >= kShapeCacheSize)
            t_shapes.clear();
        t_shapes.emplace(std::move(key), ShapeEntry{full.sql, full.variables});
    }
    return full;
}

// Statements end at a top-level ";" or before a keyword that starts a new one. Each is cut from
// the source by offsets, comments inside it included. On a tokenize failure the batch is returned
// whole, so preparing it reports the error.
std::vector<std::string> splitTSqlBatch(const std::string& batch)
{
    std::vector<Token> t;
    std::string error;
    if (!tokenize(batch, t, error))
        return {batch}; // let the statement itself report the fault

    std::vector<std::string> out;
    size_t stmtStart = 0;      // token index
    int depth = 0;
    bool sawSet = false, sawSelect = false, sawValues = false;
    auto flush = [&](size_t endTok) {
        if (endTok <= stmtStart)
            return;
        // SET options such as "SET NOCOUNT ON" or "SET TRANSACTION ..." are dropped. SET ROWCOUNT
        // is kept.
        const Token& first = t[stmtStart];
        // Session options mean nothing here.
        const bool option = (first).kw == KW_SET && stmtStart + 1 < endTok &&
                            t[stmtStart + 1].type == Tok::Word && (t[stmtStart + 1]).kw != KW_ROWCOUNT &&
                            ((t[stmtStart + 1]).kw == KW_TRANSACTION || (t[endTok - 1]).kw == KW_ON || (t[endTok - 1]).kw == KW_OFF);
        if (!option) {
            size_t endOff = t[endTok - 1].end;
            std::string s = batch.substr(first.begin, endOff - first.begin);
            out.push_back(std::move(s));
        }
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (isPunct(x, "("))
            ++depth;
        else if (isPunct(x, ")"))
            --depth;
        // Words inside parentheses, such as a subquery's SELECT, never split a statement.
        if (depth != 0)
            continue;
        if (isPunct(x, ";")) {
            flush(i);
            stmtStart = i + 1;
            sawSet = sawSelect = sawValues = false;
            continue;
        }
        // The first word of a statement never splits it.
        if (i == stmtStart || x.type != Tok::Word)
            continue;
        if (x.kw == KW_VALUES)
            sawValues = true;
        const Token& first = t[stmtStart];
        const Token& prev = t[i - 1];
        bool boundary = false;
        // A SELECT continues the statement after UNION, ALL, EXCEPT, INTERSECT or FOR, and as the
        // first SELECT of an INSERT or WITH before any VALUES. So "INSERT INTO t SELECT a FROM u
        // SELECT b FROM v" gives two statements.
        if ((x).kw == KW_SELECT) {
            const bool continues = (prev).kw == KW_UNION || (prev).kw == KW_ALL || (prev).kw == KW_EXCEPT ||
                                   (prev).kw == KW_INTERSECT || (prev).kw == KW_FOR ||
                                   (((first).kw == KW_INSERT || (first).kw == KW_WITH) && !sawSelect && !sawValues);
            boundary = !continues;
            sawSelect = true;
        } else if ((x).kw == KW_SET) {
            // ON DELETE SET NULL inside a CREATE does not start a statement.
            const bool ddl = first.kw == KW_CREATE || first.kw == KW_ALTER;
            // Only the first SET of an UPDATE belongs to it. A second SET starts a new statement.
            boundary = !(first.kw == KW_UPDATE && !sawSet) &&
                       !(ddl && (prev.kw == KW_DELETE || prev.kw == KW_UPDATE));
            sawSet = true;
        } else if ((x).kw == KW_INSERT || (x).kw == KW_UPDATE || (x).kw == KW_DELETE) {
            const bool ddl = first.kw == KW_CREATE || first.kw == KW_ALTER;
            // ON DELETE or ON UPDATE in a CREATE or ALTER, and FOR, AFTER or INSTEAD OF INSERT in
            // a trigger, stay inside the statement.
            boundary = !(ddl && prev.kw == KW_ON) && prev.kw != KW_FOR && prev.kw != KW_AFTER && prev.kw != KW_INSTEAD;
        } else if ((x).kw == KW_DECLARE || (x).kw == KW_CREATE || (x).kw == KW_DROP || (x).kw == KW_TRUNCATE ||
                   (x).kw == KW_EXEC || (x).kw == KW_EXECUTE) {
            boundary = true;
        }
        if (boundary) {
            flush(i);
            stmtStart = i;
            sawSet = (x).kw == KW_SET;
            sawSelect = (x).kw == KW_SELECT;
            sawValues = false;
        }
    }
    flush(t.size());
    return out;
}

// Reads a comma-separated list of numbers (optionally signed), strings and NULL. An empty text
// gives an empty list. For example, "-3, 'a', NULL" gives Integer -3, Text a and Null. A sign
// before a string or NULL, a missing comma or a trailing comma fails with the error set.
bool parseValueList(const std::string& text, std::vector<SqlLiteral>& values, std::string& error)
{
    values.clear();
    std::vector<Token> t;
    if (!tokenize(text, t, error))
        return false;
    size_t i = 0;
    while (i < t.size()) {
        bool negative = false;
        if (isPunct(t[i], "-") || isPunct(t[i], "+")) {
            negative = t[i].text == "-";
            ++i;
        }
        if (i >= t.size()) {
            error = "input list ends after a sign";
            return false;
        }
        SqlLiteral lit;
        if (t[i].type == Tok::Number && parseNumber(t[i].text, lit)) {
            if (negative) {
                // Both fields are negated, so the sign holds whichever kind parseNumber chose.
                lit.i = -lit.i;
                lit.d = -lit.d;
            }
        } else if (t[i].type == Tok::String && !negative) {
            lit.kind = SqlLiteral::Text;
            lit.text = t[i].text;
        } else if ((t[i]).kw == KW_NULL && !negative) {
            lit.kind = SqlLiteral::Null;
        } else {
            error = "input list item '" + t[i].text + "' is not a value";
            return false;
        }
        values.push_back(std::move(lit));
        ++i;
        if (i < t.size()) {
            if (!isPunct(t[i], ",")) {
                error = "input list expects a comma before '" + t[i].text + "'";
                return false;
            }
            ++i;
            if (i == t.size()) {
                error = "input list ends with a comma";
                return false;
            }
        }
    }
    return true;
}

// Doubles each single quote and adds no quotes around the text: "it's" becomes "it''s", ready to
// go between quotes.
std::string escapeSqlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

} // namespace kmdb
