// Passes on DELETE, UPDATE and INSERT: delete and update through a join, TOP
// on a delete or update, and INSERT without a column list.
#include "platform/db/tsql/Rewrite.h"

#include <atomic>
#include <strings.h>

namespace kmdb {

namespace {
std::atomic<IdentityColumnsLookup> g_identityLookup{nullptr};
}

void setIdentityColumnsLookup(IdentityColumnsLookup lookup) { g_identityLookup.store(lookup); }

} // namespace kmdb

namespace kmdb::tsql {

namespace {

bool isName(const Token& x) { return (x.type == Tok::Word && x.kw == KW_NONE) || x.type == Tok::QuotedIdent; }

bool sameName(const Token& a, const Token& b) { return strcasecmp(a.text.c_str(), b.text.c_str()) == 0; }

// The first token at depth 0 from `from` that `stop` accepts, or t.size().
template <class Stop>
size_t findTop(const std::vector<Token>& t, size_t from, Stop stop)
{
    int depth = 0;
    for (size_t k = from; k < t.size(); ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        else if (depth == 0 && stop(t[k]))
            return k;
    }
    return t.size();
}

// The table `target` stands for among the sources [from, to): the table an
// alias names, or itself. Sets found when target is one of the sources.
Token tableOf(const std::vector<Token>& t, size_t from, size_t to, const Token& target, bool& found)
{
    found = false;
    int depth = 0;
    for (size_t k = from; k < to; ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        if (depth != 0 || !(t[k].type == Tok::Word || t[k].type == Tok::QuotedIdent) || !sameName(t[k], target))
            continue;
        found = true;
        if (k == from)
            continue;
        size_t prev = k - 1;
        if (t[prev].kw == KW_AS && prev > from)
            --prev;
        if (isName(t[prev]))
            return t[prev];
    }
    return target;
}

// Removes TOP (n) / TOP n at t[at]; limit gets the LIMIT argument.
bool takeTop(std::vector<Token>& t, size_t at, std::vector<Token>& limit, std::string& error)
{
    if (at >= t.size() || t[at].kw != KW_TOP)
        return true;
    size_t after;
    if (at + 1 < t.size() && isPunct(t[at + 1], "(")) {
        after = matchParen(t, at + 1);
        if (after == std::string::npos) {
            error = "Incorrect syntax near 'TOP'.";
            return false;
        }
        ++after;
    } else if (at + 1 < t.size() && (t[at + 1].type == Tok::Number || t[at + 1].type == Tok::Variable)) {
        after = at + 2;
    } else {
        error = "Incorrect syntax near 'TOP'.";
        return false;
    }
    if (after < t.size() && t[after].kw == KW_PERCENT) {
        error = "TOP ... PERCENT is not supported.";
        return false;
    }
    limit.assign(t.begin() + static_cast<long>(at + 1), t.begin() + static_cast<long>(after));
    for (Token& l : limit)
        if (l.type == Tok::Number)
            l.keep = true;
    t.erase(t.begin() + static_cast<long>(at), t.begin() + static_cast<long>(after));
    return true;
}

void appendLimit(std::vector<Token>& out, const std::vector<Token>& limit)
{
    if (limit.empty())
        return;
    out.push_back(word("LIMIT"));
    out.insert(out.end(), limit.begin(), limit.end());
}

// target WHERE rowid IN (SELECT rowid FROM target [WHERE cond] LIMIT n).
void limitByRowid(std::vector<Token>& t, size_t headEnd, const Token& table, const std::vector<Token>& limit)
{
    const size_t where = findTop(t, headEnd, [](const Token& x) { return x.kw == KW_WHERE; });
    std::vector<Token> out(t.begin(), t.begin() + static_cast<long>(where));
    const Token head[] = {word("WHERE"), word("rowid"), word("IN"), punct("("), word("SELECT"), word("rowid"), word("FROM"), table};
    out.insert(out.end(), head, head + 8);
    out.insert(out.end(), t.begin() + static_cast<long>(where), t.end());
    appendLimit(out, limit);
    out.push_back(punct(")"));
    t.swap(out);
}

// UPDATE target SET c = e, ... FROM sources [WHERE cond]: SQLite's UPDATE FROM
// may not name its target among the sources, so the join runs in a sub-select
// that yields each target row's rowid and new values.
bool updateThroughJoin(std::vector<Token>& t, size_t set, size_t from, const std::vector<Token>& limit)
{
    const Token target = t[1];
    const size_t where = findTop(t, from + 1, [](const Token& x) { return x.kw == KW_WHERE; });
    bool named = false;
    const Token table = tableOf(t, from + 1, where, target, named);
    if (!named && limit.empty())
        return true; // SQLite runs it as written
    std::vector<std::pair<Token, std::vector<Token>>> assignments;
    const size_t setEnd = from;
    size_t k = set + 1;
    while (k < setEnd) {
        size_t eq = k;
        if (eq + 2 < setEnd && isName(t[eq]) && isPunct(t[eq + 1], "."))
            eq += 2; // target.column
        if (eq + 1 >= setEnd || !isName(t[eq]) || !isPunct(t[eq + 1], "="))
            return false; // a variable or something else: leave it alone
        const size_t end = std::min(setEnd, findTop(t, eq + 2, [](const Token& x) { return isPunct(x, ","); }));
        assignments.emplace_back(t[eq], std::vector<Token>(t.begin() + static_cast<long>(eq + 2), t.begin() + static_cast<long>(end)));
        k = end + 1;
    }
    if (assignments.empty())
        return false;
    Token sub;
    sub.type = Tok::QuotedIdent;
    sub.text = "_kmdb_u";
    auto subColumn = [&](const std::string& name, std::vector<Token>& out) {
        Token c;
        c.type = Tok::QuotedIdent;
        c.text = name;
        out.push_back(sub);
        out.push_back(punct("."));
        out.push_back(c);
    };
    std::vector<Token> out = {word("UPDATE"), table, word("SET")};
    for (size_t a = 0; a < assignments.size(); ++a) {
        if (a)
            out.push_back(punct(","));
        out.push_back(assignments[a].first);
        out.push_back(punct("="));
        subColumn("_v" + std::to_string(a), out);
    }
    const Token head[] = {word("FROM"), punct("("), word("SELECT"), target, punct("."), word("rowid")};
    out.insert(out.end(), head, head + 6);
    out.push_back(word("AS"));
    out.push_back(word("_kmdb_rowid"));
    for (size_t a = 0; a < assignments.size(); ++a) {
        out.push_back(punct(","));
        out.insert(out.end(), assignments[a].second.begin(), assignments[a].second.end());
        out.push_back(word("AS"));
        out.push_back(word("_v" + std::to_string(a)));
    }
    out.push_back(word("FROM"));
    if (!named) {
        out.push_back(target);
        out.push_back(punct(","));
    }
    out.insert(out.end(), t.begin() + static_cast<long>(from + 1), t.end());
    appendLimit(out, limit);
    out.push_back(punct(")"));
    out.push_back(word("AS"));
    out.push_back(sub);
    out.push_back(word("WHERE"));
    out.push_back(table);
    out.push_back(punct("."));
    out.push_back(word("rowid"));
    out.push_back(punct("="));
    subColumn("_kmdb_rowid", out);
    t.swap(out);
    return true;
}

} // namespace

// DELETE [FROM] target FROM sources [WHERE cond], SQL Server's delete through
// a join, becomes DELETE FROM table WHERE rowid IN (SELECT target.rowid FROM
// sources [WHERE cond]); target may be an alias of a source.
void rewriteDeleteJoin(std::vector<Token>& t)
{
    if (t.empty() || t[0].kw != KW_DELETE)
        return;
    size_t i = 1;
    if (i < t.size() && t[i].kw == KW_FROM)
        ++i;
    if (i + 1 >= t.size() || (t[i].type != Tok::Word && t[i].type != Tok::QuotedIdent) || t[i + 1].kw != KW_FROM)
        return;
    const Token target = t[i];
    const size_t sources = i + 2;
    bool named = false;
    const Token table = tableOf(t, sources, t.size(), target, named);
    std::vector<Token> out;
    out.reserve(t.size() + 12);
    const Token head[] = {word("DELETE"), word("FROM"), table, word("WHERE"), word("rowid"), word("IN"), punct("("),
                          word("SELECT"), target, punct("."), word("rowid"), word("FROM")};
    out.insert(out.end(), head, head + 12);
    out.insert(out.end(), t.begin() + static_cast<long>(sources), t.end());
    out.push_back(punct(")"));
    t.swap(out);
}

// DELETE TOP (n) and UPDATE TOP (n): SQLite may lack LIMIT on them, so the
// rows are chosen by rowid in a sub-select. UPDATE ... FROM naming its target.
bool rewriteDml(std::vector<Token>& t, std::string& error)
{
    if (t.size() < 2)
        return true;
    std::vector<Token> limit;
    if (t[0].kw == KW_DELETE) {
        if (!takeTop(t, 1, limit, error))
            return false;
        const size_t before = t.size();
        rewriteDeleteJoin(t);
        if (limit.empty())
            return true;
        if (t.size() != before) {
            t.pop_back(); // the sub-select's ')'
            appendLimit(t, limit);
            t.push_back(punct(")"));
            return true;
        }
        size_t name = 1;
        if (t[name].kw == KW_FROM)
            ++name;
        if (name >= t.size() || !isName(t[name]))
            return true;
        if (t[1].kw != KW_FROM)
            t.insert(t.begin() + 1, word("FROM"));
        limitByRowid(t, 3, t[2], limit);
        return true;
    }
    if (t[0].kw != KW_UPDATE)
        return true;
    if (!takeTop(t, 1, limit, error))
        return false;
    if (t.size() < 3 || !isName(t[1]) || t[2].kw != KW_SET)
        return true;
    const size_t from = findTop(t, 3, [](const Token& x) { return x.kw == KW_FROM; });
    if (from < t.size()) {
        if (!updateThroughJoin(t, 2, from, limit) && !limit.empty()) {
            error = "UPDATE TOP with this FROM clause is not supported.";
            return false;
        }
        return true;
    }
    if (!limit.empty())
        limitByRowid(t, 3, t[1], limit);
    return true;
}

// SQL Server leaves the identity column out of an INSERT without a column
// list; SQLite wants a value for every column, so the others are named.
// INSERT T ... gets its INTO.
bool fillInsertColumns(std::vector<Token>& t)
{
    if (t.size() < 3 || t[0].kw != KW_INSERT)
        return false;
    if (isName(t[1]))
        t.insert(t.begin() + 1, word("INTO")); // optional on SQL Server
    const size_t name = 2;
    if (name + 1 >= t.size() || !isName(t[name]))
        return false;
    const Token& next = t[name + 1];
    const bool rows = next.kw == KW_VALUES || next.kw == KW_SELECT;
    const IdentityColumnsLookup lookup = g_identityLookup.load();
    if (!rows || !lookup)
        return false;
    std::vector<std::string> columns;
    if (!lookup(t[name].text, columns) || columns.empty())
        return true;
    std::vector<Token> list;
    list.reserve(columns.size() * 2 + 1);
    list.push_back(punct("("));
    for (std::string& c : columns) {
        if (list.size() > 1)
            list.push_back(punct(","));
        Token column;
        column.type = Tok::QuotedIdent;
        column.text = std::move(c);
        list.push_back(std::move(column));
    }
    list.push_back(punct(")"));
    t.insert(t.begin() + static_cast<long>(name + 1), list.begin(), list.end());
    return true;
}

} // namespace kmdb::tsql
