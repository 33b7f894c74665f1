/*
 * Splits a T-SQL batch into its statements, reads a comma-separated list of literals, and escapes
 * texts and names for SQL. splitTSqlBatch tracks parenthesis depth over the tokens so that only
 * top-level semicolons and statement-opening keywords part statements, and cuts each statement out
 * of the batch by its tokens' source offsets.
 */
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Lexer.h"

namespace kmdb {

using namespace tsql;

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
    // Cuts tokens stmtStart to endTok-1 from the batch as written, so comments inside a statement
    // stay. SET NOCOUNT ON is dropped, while SET ROWCOUNT 10 and SET @x = 1 (a variable, not a
    // word) are kept.
    auto flush = [&](size_t endTok) {
        if (endTok <= stmtStart)
            return;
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
        // Sub-selects and lists in parentheses never part a statement.
        if (depth != 0)
            continue;
        if (isPunct(x, ";")) {
            flush(i);
            stmtStart = i + 1;
            sawSet = sawSelect = sawValues = false;
            continue;
        }
        // A statement's own first token never opens another.
        if (i == stmtStart || x.type != Tok::Word)
            continue;
        if (x.kw == KW_VALUES)
            sawValues = true;
        const Token& first = t[stmtStart];
        const Token& prev = t[i - 1];
        bool boundary = false;
        if ((x).kw == KW_SELECT) {
            // INSERT INTO t SELECT 1 stays whole, but INSERT INTO t VALUES (1) SELECT 2 splits
            // before SELECT, since VALUES was seen.
            const bool continues = (prev).kw == KW_UNION || (prev).kw == KW_ALL || (prev).kw == KW_EXCEPT ||
                                   (prev).kw == KW_INTERSECT || (prev).kw == KW_FOR ||
                                   (((first).kw == KW_INSERT || (first).kw == KW_WITH) && !sawSelect && !sawValues);
            boundary = !continues;
            sawSelect = true;
        } else if ((x).kw == KW_SET) {
            // ON DELETE SET NULL inside a CREATE does not start a statement.
            const bool ddl = first.kw == KW_CREATE || first.kw == KW_ALTER;
            // Only the first SET after UPDATE belongs to it: UPDATE t SET a = 1 SET NOCOUNT ON
            // splits before the second SET.
            boundary = !(first.kw == KW_UPDATE && !sawSet) &&
                       !(ddl && (prev.kw == KW_DELETE || prev.kw == KW_UPDATE));
            sawSet = true;
        } else if ((x).kw == KW_INSERT || (x).kw == KW_UPDATE || (x).kw == KW_DELETE) {
            const bool ddl = first.kw == KW_CREATE || first.kw == KW_ALTER;
            // ON DELETE CASCADE in a CREATE or ALTER stays inside it, as does a word after FOR,
            // AFTER or INSTEAD.
            boundary = !(ddl && prev.kw == KW_ON) && prev.kw != KW_FOR && prev.kw != KW_AFTER && prev.kw != KW_INSTEAD;
        } else if ((x).kw == KW_DECLARE || (x).kw == KW_CREATE || (x).kw == KW_DROP || (x).kw == KW_TRUNCATE ||
                   (x).kw == KW_EXEC || (x).kw == KW_EXECUTE) {
            boundary = true;
        }
        if (boundary) {
            flush(i);
            stmtStart = i;
            // The new statement begins at this keyword, so one opened by SET or SELECT has already
            // seen it.
            sawSet = (x).kw == KW_SET;
            sawSelect = (x).kw == KW_SELECT;
            sawValues = false;
        }
    }
    // The last statement needs no semicolon; an empty or comment-only batch gives no statements.
    flush(t.size());
    return out;
}

// 1, -2.5, 'a', NULL gives four literals and an empty text gives none; a sign before a string or
// NULL is refused.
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
        // 1 2 and a trailing comma are both refused.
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

// Doubles each single quote, so it's becomes it''s, and writes kCutValueMark for each NUL byte;
// adds no enclosing quotes.
std::string escapeSqlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\0') {
            out += kCutValueMark;
            continue;
        }
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

// a"b becomes "a""b".
std::string quotedSqlName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? "\"\"" : std::string(1, c);
    return out + '"';
}

} // namespace kmdb
