/*
 * Strips SQL Server table hints and rewrites CAST, CONVERT, ISNULL and the XML value() method into
 * SQLite's or the layer's functions. It also finds IN () and regroups long OR chains. Each pass
 * walks one statement's token vector, jumping over parenthesised groups with matchParen. Some
 * passes edit the vector in place and others return a new one. rewriteXmlValue matches only while
 * a CAST or CONVERT is still present, because rewriteFunctions turns CONVERT(XML, x) into
 * tsql_varchar(x, -1).
 */
#include "platform/db/tsql/Rewrite.h"

#include <cstdlib>
#include <strings.h>

namespace kmdb::tsql {

namespace {

// A hint is whatever token the lexer tagged KW_HINT; INDEX is handled apart in onlyHints because
// it takes arguments.
bool isTableHint(const Token& t) { return t.kw == KW_HINT; }

// True when tokens (open, close) hold only table hints separated by commas.
bool onlyHints(const std::vector<Token>& t, size_t open, size_t close)
{
    // Empty parentheses hold no hint, so () after a name is never dropped.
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
        if (t[i].type == Tok::Word && strcasecmp(t[i].text.c_str(), "INDEX") == 0) {
            // INDEX(a, b) or INDEX = a
            if (i + 1 < close && isPunct(t[i + 1], "(")) {
                // INDEX(a, b): its whole argument list is skipped, and an INDEX( whose ')' is
                // missing or falls outside the group makes the group not a hint list.
                const size_t end = matchParen(t, i + 1);
                if (end == std::string::npos || end >= close)
                    return false;
                i = end;
            } else if (i + 2 < close && isPunct(t[i + 1], "=")) {
                // INDEX = a: skips the '=' and the name, so the loop's ++i lands after them.
                i += 2;
            } else {
                return false;
            }
            any = true;
            continue;
        }
        return false;
    }
    // Commas alone do not make a hint list: (,) is kept.
    return any;
}

// The name that ends `out` is a table's or its alias, so a bare (NOLOCK)
// may follow: not a called function, whose arguments may be named as hints
// (UPPER(snapshot)), nor INSERT's table, whose column list may.
bool followsTable(const std::vector<Token>& out)
{
    // out is never empty here, because removeTableHints checks !out.empty() before calling.
    const size_t name = out.size() - 1;
    // For example, UPPER(snapshot) is a call where an operand stands, and INSERT INTO T
    // (nolock_col) is a column list, so both keep their group.
    return !operandStandsAt(out, name) && !(name > 0 && (out[name - 1].kw == KW_INTO || out[name - 1].kw == KW_INSERT));
}

} // namespace

void removeTableHints(std::vector<Token>& t)
{
    std::vector<Token> out;
    out.reserve(t.size());
    // Kept tokens are moved into out, and a dropped group is jumped by setting i to its ')'; t
    // holds moved-from tokens until the swap at the end.
    for (size_t i = 0; i < t.size(); ++i) {
        // WITH (NOLOCK, INDEX(ix)) is dropped wherever it stands; a WITH whose group holds
        // anything other than hints is copied as it is.
        if ((t[i]).kw == KW_WITH && i + 1 < t.size() && isPunct(t[i + 1], "(")) {
            const size_t close = matchParen(t, i + 1);
            if (close != std::string::npos && onlyHints(t, i + 1, close)) {
                i = close;
                continue;
            }
        }
        // The bare form is tested against the output, so after hints already dropped: T (NOLOCK)
        // becomes T.
        if (isPunct(t[i], "(") && !out.empty() && isNameAt(out, out.size() - 1)) {
            const size_t close = matchParen(t, i);
            if (close != std::string::npos && onlyHints(t, i, close) && followsTable(out)) {
                i = close;
                continue;
            }
        }
        out.push_back(std::move(t[i]));
    }
    t.swap(out);
}

namespace {

// kind decides how emitCast writes the conversion; length comes from the type's argument or is
// fixed for types that have one.
struct SqlType {
    enum Kind { None, Text, Integer, Real, Numeric, DateTime, Other } kind = None;
    long long length = -2; // -2 none given, -1 MAX
    const char* parse = "tsql_datetime"; // DateTime: the function reading a text with a style
};

// Reads a type name with optional arguments at t[i]; returns the index after it.
size_t readType(const std::vector<Token>& t, size_t i, size_t limit, SqlType& type)
{
    // When no word is here, type stays kind None, and emitCast then copies the type tokens as
    // written.
    if (i >= limit || t[i].type != Tok::Word)
        return i;
    const std::string& w = t[i].text;
    auto eq = [&](const char* x) { return strcasecmp(w.c_str(), x) == 0; };
    // A word not in any list is Other, which emitCast also writes as given.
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
             eq("time")) {
        type.kind = SqlType::DateTime; // held as text, compared as text
        type.parse = eq("date") ? "tsql_date" : eq("time") ? "tsql_time" : "tsql_datetime";
    } else
        type.kind = SqlType::Other;
    if (eq("sysname"))
        type.length = 128;
    else if (eq("text") || eq("ntext") || eq("xml") || eq("uniqueidentifier"))
        type.length = -1;
    ++i;
    // Reads (n) or (MAX); in decimal(10, 2) only the first argument counts, and a first argument
    // that is neither leaves length as it was.
    if (i < limit && isPunct(t[i], "(")) {
        const size_t close = matchParen(t, i);
        // A '(' that is unmatched or runs past limit leaves i on the '(' with kind already set.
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

// Emits CAST(expr AS type) the way SQL Server evaluates it; a CONVERT style
// formats or reads dates (a style on other types changes nothing here).
void emitCast(std::vector<Token>& out, std::vector<Token> expr, const SqlType& type,
              const std::vector<Token>& typeTokens, std::vector<Token> style)
{
    // CONVERT(varchar(10), d, 120) becomes tsql_varchar(tsql_datestyle(d, 120), 10), and
    // CONVERT(date, s, 103) becomes tsql_date(s, 103) with nothing around it.
    if (!style.empty() && (type.kind == SqlType::Text || type.kind == SqlType::DateTime)) {
        std::vector<Token> call = {word(type.kind == SqlType::Text ? "tsql_datestyle" : type.parse), punct("(")};
        call.insert(call.end(), expr.begin(), expr.end());
        call.push_back(punct(","));
        call.insert(call.end(), style.begin(), style.end());
        call.push_back(punct(")"));
        if (type.kind == SqlType::DateTime) {
            out.insert(out.end(), call.begin(), call.end());
            return;
        }
        expr.swap(call);
    }
    // Every text type goes through tsql_varchar with a length: CAST(x AS nvarchar) gives
    // tsql_varchar(x, 30), and nvarchar(MAX) or text gives tsql_varchar(x, -1).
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
    // A date or time without a style becomes CAST(... AS TEXT), matching how readType holds such
    // values.
    switch (type.kind) {
    case SqlType::Integer: out.push_back(word("INTEGER")); break;
    case SqlType::Real: out.push_back(word("REAL")); break;
    case SqlType::Numeric: out.push_back(word("NUMERIC")); break;
    case SqlType::DateTime: out.push_back(word("TEXT")); break;
    // Other and None types keep their own tokens, marked keep.
    default:
        for (Token tt : typeTokens) {
            tt.keep = true; // binary(16): the length is part of the type
            out.push_back(std::move(tt));
        }
    }
    out.push_back(punct(")"));
}

} // namespace

// CAST(x AS type), CONVERT(type, x[, style]), ISNULL( -> IFNULL(. Runs
// innermost-first by recursing into the arguments.
// CONVERT(XML, x).value('path', 'type') and CAST(x AS XML).value(...): the XML
// type's value() method, run by tsql_xml_value(x, 'path', 'type').
void rewriteXmlValue(std::vector<Token>& t)
{
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        const bool isCast = t[i].kw == KW_CAST, isConvert = t[i].kw == KW_CONVERT;
        if ((!isCast && !isConvert) || !isPunct(t[i + 1], "("))
            continue;
        const size_t close = matchParen(t, i + 1);
        // Needs ')' '.' value '(' right after the conversion's group, all inside the tokens.
        if (close == std::string::npos || close + 3 >= t.size() || !isPunct(t[close + 1], ".") ||
            strcasecmp(t[close + 2].text.c_str(), "value") != 0 || !isPunct(t[close + 3], "("))
            continue;
        const size_t argsClose = matchParen(t, close + 3);
        if (argsClose == std::string::npos)
            continue;
        // The XML expression: after "XML ," (CONVERT) or before "AS XML" (CAST).
        size_t from = i + 2, to = close;
        if (isConvert) {
            // Only CONVERT(XML, x) qualifies; x runs from after the comma to the ')'.
            if (!(strcasecmp(t[i + 2].text.c_str(), "XML") == 0 && i + 3 < close && isPunct(t[i + 3], ",")))
                continue;
            from = i + 4;
        } else {
            // Only CAST(x AS XML) qualifies; x runs up to the AS.
            if (!(close >= i + 4 && strcasecmp(t[close - 1].text.c_str(), "XML") == 0 && t[close - 2].kw == KW_AS))
                continue;
            to = close - 2;
        }
        std::vector<Token> call;
        call.push_back(word("tsql_xml_value"));
        call.push_back(punct("("));
        call.insert(call.end(), t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(to));
        call.push_back(punct(","));
        // value()'s own arguments follow x: CONVERT(XML, x).value('/a', 'int') becomes
        // tsql_xml_value(x, '/a', 'int').
        call.insert(call.end(), t.begin() + static_cast<long>(close + 4), t.begin() + static_cast<long>(argsClose));
        call.push_back(punct(")"));
        // Replaced in place; the loop goes on at i + 1, inside the new call, so a further match
        // within x is rewritten too.
        t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(argsClose + 1));
        t.insert(t.begin() + static_cast<long>(i), call.begin(), call.end());
    }
}

std::vector<Token> rewriteFunctions(std::vector<Token> t)
{
    std::vector<Token> out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const bool call = i + 1 < t.size() && isPunct(t[i + 1], "(");
        // Only the name changes, and only where called; the arguments pass through the loop like
        // other tokens.
        if (call && (t[i]).kw == KW_ISNULL) {
            out.push_back(word("IFNULL"));
            continue;
        }
        if (call && ((t[i]).kw == KW_CAST || (t[i]).kw == KW_CONVERT)) {
            const size_t close = matchParen(t, i + 1);
            // Without a matching ')', the name is kept and its arguments are read as plain tokens.
            if (close == std::string::npos) {
                out.push_back(std::move(t[i]));
                continue;
            }
            const bool isCast = (t[i]).kw == KW_CAST;
            // Find the top-level AS (CAST) or comma (CONVERT) inside.
            size_t sep = std::string::npos, sep2 = close;
            int depth = 0;
            // Depth counts nested groups, so only a top-level AS or comma splits. CAST takes its
            // first AS. CONVERT takes its first two commas, and any later comma stays in the
            // style.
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
            // CAST without AS or CONVERT with one argument keeps its name, and its arguments are
            // passed on token by token.
            if (sep != std::string::npos) {
                SqlType type;
                std::vector<Token> expr, typeTokens, style;
                if (isCast) {
                    expr.assign(t.begin() + i + 2, t.begin() + sep);
                    readType(t, sep + 1, close, type);
                    typeTokens.assign(t.begin() + sep + 1, t.begin() + close);
                } else {
                    expr.assign(t.begin() + sep + 1, t.begin() + sep2);
                    readType(t, i + 2, sep, type);
                    typeTokens.assign(t.begin() + i + 2, t.begin() + sep);
                    if (sep2 != close)
                        style.assign(t.begin() + sep2 + 1, t.begin() + close);
                }
                // The expression and style are rewritten first (innermost first); type tokens are
                // not. For example, CAST(ISNULL(a, 0) AS int) gives CAST(IFNULL(a, 0) AS INTEGER).
                emitCast(out, rewriteFunctions(std::move(expr)), type, typeTokens, rewriteFunctions(std::move(style)));
                i = close;
                continue;
            }
        }
        out.push_back(std::move(t[i]));
    }
    return out;
}

bool findEmptyIn(const std::vector<Token>& t)
{
    // Only IN directly followed by '(' and ')' counts, so NOT IN () is found through its IN.
    for (size_t i = 0; i + 2 < t.size(); ++i)
        if ((t[i]).kw == KW_IN && isPunct(t[i + 1], "(") && isPunct(t[i + 2], ")"))
            return true;
    return false;
}

namespace {

bool isSegmentBreak(const Token& t)
{
    // These tokens end a condition at its own depth. AND and NOT are not among them: they bind
    // tighter than OR, so splitting at OR keeps each term whole.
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

void emitBalanced(std::vector<Token>& out, const std::vector<std::vector<Token>>& terms, size_t l, size_t r)
{
    // Each term and each half is wrapped in parentheses, so a term's AND still binds inside it.
    // Four terms give ( ( (a) OR (b) ) OR ( (c) OR (d) ) ), and depth grows with log2 of the
    // count. [l, r) must hold at least one term.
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

} // namespace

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
        const bool opens = isPunct(start, "(");
        const bool condStart = opens || (start).kw == KW_WHERE || (start).kw == KW_ON || (start).kw == KW_HAVING || (start).kw == KW_WHEN;
        if (opens) {
            const size_t close = matchParen(t, i);
            // With an unmatched '(' or one closing past to, the rest is copied unchanged and the
            // walk stops.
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
                // The '(' is counted before this test, so an OR inside a nested group stays within
                // its term.
                if (depth == 0 && (t[k]).kw == KW_OR) {
                    terms.emplace_back();
                    continue;
                }
                // A top-level break such as a comma or SELECT means the group is a list or query,
                // not one condition.
                if (depth == 0 && isSegmentBreak(t[k]))
                    clean = false;
                terms.back().push_back(t[k]);
            }
            out.push_back(t[i]);
            // Rebuilt only when the count of terms exceeds threshold: with threshold 3, (a OR b OR
            // c OR d) has 4 terms and is regrouped.
            if (clean && terms.size() > threshold) {
                for (auto& term : terms)
                    term = balanceOrChains(term, 0, term.size(), threshold);
                emitBalanced(out, terms, 0, terms.size());
            } else {
                // Otherwise the inside is walked again, so nested groups and WHERE/ON conditions
                // inside are still visited.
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
        // The scan stops at a top-level break or at an unmatched ')', which closes an enclosing
        // group.
        for (; k < to; ++k) {
            if (isPunct(t[k], "("))
                ++depth;
            else if (isPunct(t[k], ")")) {
                if (depth == 0)
                    break;
                --depth;
            }
            if (depth == 0 && isSegmentBreak(t[k])) {
                // CASE, END, SELECT or a comma means the ORs belong to a larger expression. Breaks
                // such as THEN, GROUP or ORDER simply end the condition.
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
        // After a rebuild, the walk resumes at the break. Otherwise i stays after the keyword, and
        // the condition's tokens are copied one by one with their groups still visited.
        if (clean && terms.size() > threshold) {
            for (auto& term : terms)
                term = balanceOrChains(term, 0, term.size(), threshold);
            emitBalanced(out, terms, 0, terms.size());
            i = k;
        }
    }
    return out;
}

} // namespace kmdb::tsql
