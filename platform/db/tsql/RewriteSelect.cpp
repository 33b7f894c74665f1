// Passes on SELECT: TOP, select-list aliases, literal IN lists.
#include "platform/db/tsql/Rewrite.h"

#include <cstdio>
#include <strings.h>

namespace kmdb::tsql {

bool isCompound(const Token& x) { return x.kw == KW_UNION || x.kw == KW_EXCEPT || x.kw == KW_INTERSECT; }

bool afterCompound(const std::vector<Token>& t, size_t i)
{
    if (i == 0)
        return false;
    size_t p = i - 1;
    if (t[p].kw == KW_ALL && p > 0)
        --p;
    return isCompound(t[p]);
}

namespace {

bool sameToken(const Token& a, const Token& b)
{
    return a.type == b.type && strcasecmp(a.text.c_str(), b.text.c_str()) == 0;
}

// Reads TOP's argument at t[j] (the TOP keyword): fills limit, returns the
// index after it, or npos with error set.
size_t readTop(const std::vector<Token>& t, size_t j, std::vector<Token>& limit, std::string& error)
{
    size_t after;
    if (j + 1 < t.size() && isPunct(t[j + 1], "(")) {
        const size_t close = matchParen(t, j + 1);
        if (close == std::string::npos) {
            error = "Incorrect syntax near 'TOP'.";
            return std::string::npos;
        }
        limit.assign(t.begin() + j + 1, t.begin() + close + 1);
        after = close + 1;
    } else if (j + 1 < t.size() && (t[j + 1].type == Tok::Number || t[j + 1].type == Tok::Variable)) {
        limit.assign(1, t[j + 1]);
        after = j + 2;
    } else {
        error = "Incorrect syntax near 'TOP'.";
        return std::string::npos;
    }
    if (after < t.size() && t[after].kw == KW_PERCENT) {
        error = "TOP ... PERCENT is not supported.";
        return std::string::npos;
    }
    if (after + 1 < t.size() && t[after].kw == KW_WITH && t[after + 1].kw == KW_TIES) {
        error = "TOP ... WITH TIES is not supported.";
        return std::string::npos;
    }
    for (Token& l : limit)
        if (l.type == Tok::Number)
            l.keep = true;
    return after;
}

} // namespace

size_t selectListEnd(const std::vector<Token>& t, size_t from)
{
    int depth = 0;
    for (size_t k = from; k < t.size(); ++k) {
        const Token& x = t[k];
        if (isPunct(x, "("))
            ++depth;
        else if (isPunct(x, ")") && depth-- == 0)
            return k;
        else if (depth == 0 && (isPunct(x, ";") || x.kw == KW_FROM || x.kw == KW_INTO || x.kw == KW_WHERE ||
                                x.kw == KW_GROUP || x.kw == KW_HAVING || x.kw == KW_ORDER || x.kw == KW_LIMIT ||
                                isCompound(x)))
            return k;
    }
    return t.size();
}

std::vector<std::pair<size_t, size_t>> selectItems(const std::vector<Token>& t, size_t from, size_t to)
{
    std::vector<std::pair<size_t, size_t>> items;
    int depth = 0;
    size_t start = from;
    for (size_t k = from; k < to; ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        else if (depth == 0 && isPunct(t[k], ",")) {
            items.emplace_back(start, k);
            start = k + 1;
        }
    }
    if (start < to)
        items.emplace_back(start, to);
    return items;
}

size_t firstItem(const std::vector<Token>& t, size_t i)
{
    size_t j = i + 1;
    if (j < t.size() && (t[j].kw == KW_DISTINCT || t[j].kw == KW_ALL))
        ++j;
    if (j < t.size() && t[j].kw == KW_TOP) {
        std::vector<Token> limit;
        std::string ignored;
        const size_t after = readTop(t, j, limit, ignored);
        return after == std::string::npos ? t.size() : after;
    }
    return j;
}

namespace {

// A compound's ORDER BY naming a qualified column of its first arm: once that
// arm is a sub-select the qualifier no longer resolves, so the term becomes
// the column's position.
void orderByPositions(std::vector<Token>& t, size_t compound, size_t armSelect, size_t compoundEnd)
{
    size_t order = std::string::npos;
    int depth = 0;
    for (size_t k = compound; k < compoundEnd; ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        else if (depth == 0 && t[k].kw == KW_ORDER && k + 1 < compoundEnd && t[k + 1].kw == KW_BY)
            order = k + 2;
    }
    if (order == std::string::npos)
        return;
    const size_t listBegin = firstItem(t, armSelect);
    const auto items = selectItems(t, listBegin, selectListEnd(t, listBegin));
    std::vector<Token> out(t.begin(), t.begin() + static_cast<long>(order));
    for (const auto& term : selectItems(t, order, compoundEnd)) {
        const size_t b = term.first;
        const bool qualified = term.second - b >= 3 && isPunct(t[b + 1], ".") &&
                               (term.second - b == 3 || t[b + 3].kw == KW_ASC || t[b + 3].kw == KW_DESC);
        size_t position = 0;
        for (size_t n = 0; qualified && n < items.size() && !position; ++n) {
            const size_t ib = items[n].first, ie = items[n].second;
            const bool named = ie - ib == 3 || (ie - ib >= 4 && (t[ib + 3].kw == KW_AS || ie - ib == 4));
            if (named && sameToken(t[ib], t[b]) && isPunct(t[ib + 1], ".") && sameToken(t[ib + 2], t[b + 2]))
                position = n + 1;
        }
        if (b > order)
            out.push_back(punct(","));
        if (position) {
            out.push_back(number(std::to_string(position)));
            out.insert(out.end(), t.begin() + static_cast<long>(b + 3), t.begin() + static_cast<long>(term.second));
        } else {
            out.insert(out.end(), t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(term.second));
        }
    }
    out.insert(out.end(), t.begin() + static_cast<long>(compoundEnd), t.end());
    t.swap(out);
}

// The end of the group (statement, or parenthesis) holding the token at `from`.
size_t groupEnd(const std::vector<Token>& t, size_t from)
{
    int depth = 0;
    for (size_t k = from; k < t.size(); ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")") && depth-- == 0)
            return k;
        else if (depth == 0 && isPunct(t[k], ";"))
            return k;
    }
    return t.size();
}

// (SELECT ...) UNION (SELECT ...): SQLite takes no parenthesised arms.
void unwrapParenthesisedArms(std::vector<Token>& t)
{
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (!isPunct(t[i], "(") || t[i + 1].kw != KW_SELECT)
            continue;
        const size_t close = matchParen(t, i);
        if (close == std::string::npos)
            return;
        const bool first = i == 0 && close + 1 < t.size() && isCompound(t[close + 1]);
        if (!first && !afterCompound(t, i))
            continue;
        const Token head[] = {word("SELECT"), punct("*"), word("FROM")};
        t.insert(t.begin() + static_cast<long>(i), head, head + 3);
        i += 3;
    }
}

} // namespace

// SELECT [DISTINCT] TOP n / TOP (n) -> LIMIT at the end of that SELECT. An
// arm of a compound limits only itself: it becomes SELECT * FROM (arm LIMIT n).
bool rewriteTop(std::vector<Token>& t, std::string& error)
{
    unwrapParenthesisedArms(t);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kw != KW_SELECT)
            continue;
        size_t j = i + 1;
        if (j < t.size() && (t[j].kw == KW_DISTINCT || t[j].kw == KW_ALL))
            ++j;
        if (j >= t.size() || t[j].kw != KW_TOP)
            continue;
        std::vector<Token> limit;
        const size_t after = readTop(t, j, limit, error);
        if (after == std::string::npos)
            return false;
        const size_t end = groupEnd(t, after);
        // A compound operator at this level after the SELECT, and the
        // compound's own ORDER BY.
        size_t nextArm = end, order = end;
        int depth = 0;
        for (size_t k = after; k < end; ++k) {
            if (isPunct(t[k], "("))
                ++depth;
            else if (isPunct(t[k], ")"))
                --depth;
            else if (depth == 0 && isCompound(t[k])) {
                nextArm = k;
                break;
            } else if (depth == 0 && t[k].kw == KW_ORDER && order == end) {
                order = k;
            }
        }
        const bool before = afterCompound(t, i);
        const bool arm = before || nextArm < end;
        const size_t armEnd = nextArm < end ? nextArm : (before ? order : end);
        std::vector<Token> out(t.begin(), t.begin() + static_cast<long>(arm ? i : j));
        if (arm) {
            const Token head[] = {word("SELECT"), punct("*"), word("FROM"), punct("(")};
            out.insert(out.end(), head, head + 4);
            out.insert(out.end(), t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(j));
        }
        out.insert(out.end(), t.begin() + static_cast<long>(after), t.begin() + static_cast<long>(armEnd));
        out.push_back(word("LIMIT"));
        out.insert(out.end(), limit.begin(), limit.end());
        if (arm)
            out.push_back(punct(")"));
        const long grown = static_cast<long>(out.size()) - static_cast<long>(armEnd);
        out.insert(out.end(), t.begin() + static_cast<long>(armEnd), t.end());
        t.swap(out);
        if (arm && !before)
            orderByPositions(t, i, i + 4, static_cast<size_t>(static_cast<long>(end) + grown));
    }
    return true;
}

// SQL Server's select item `alias = expr` is `expr AS alias`; `@v = expr`
// assigns a variable and is left to the batch.
void rewriteSelectAliases(std::vector<Token>& t)
{
    // itemEnd[k]: the end of the aliased item starting at k, else 0.
    std::vector<size_t> itemEnd;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kw != KW_SELECT)
            continue;
        const size_t from = firstItem(t, i);
        for (const auto& item : selectItems(t, from, selectListEnd(t, from))) {
            const Token& name = t[item.first];
            const bool alias = (name.type == Tok::QuotedIdent || name.type == Tok::String ||
                                (name.type == Tok::Word && name.kw != KW_NULL && name.kw != KW_CASE &&
                                 name.kw != KW_NOT && name.kw != KW_EXISTS)) &&
                               item.second - item.first >= 3 && isPunct(t[item.first + 1], "=");
            if (!alias)
                continue;
            if (itemEnd.empty())
                itemEnd.assign(t.size(), 0);
            itemEnd[item.first] = item.second;
        }
    }
    if (itemEnd.empty())
        return;
    std::vector<Token> out;
    out.reserve(t.size() + 8);
    // Items nest (a sub-select in an item): an explicit stack of pending aliases.
    std::vector<std::pair<size_t, size_t>> open; // (end, name index)
    for (size_t k = 0; k <= t.size(); ++k) {
        while (!open.empty() && open.back().first == k) {
            Token alias = t[open.back().second];
            alias.type = Tok::QuotedIdent;
            out.push_back(word("AS"));
            out.push_back(std::move(alias));
            open.pop_back();
        }
        if (k == t.size())
            break;
        if (itemEnd[k]) {
            open.emplace_back(itemEnd[k], k);
            ++k; // the '='
            continue;
        }
        out.push_back(std::move(t[k]));
    }
    t.swap(out);
}

void appendJsonValue(std::string& out, const SqlLiteral& v)
{
    switch (v.kind) {
    case SqlLiteral::Integer: out += std::to_string(v.i); return;
    case SqlLiteral::Real: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.d);
        out += buf;
        if (out.find_first_of(".eEn", out.size() - std::char_traits<char>::length(buf)) == std::string::npos)
            out += ".0"; // stays a real in json_each
        return;
    }
    case SqlLiteral::Null: out += "null"; return;
    case SqlLiteral::Text:
        out += '"';
        for (const char c : v.text) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out += c;
            }
        }
        out += '"';
        return;
    }
}

namespace {

// The ')' of a list of at most kMaxShortInList numbers (signs allowed) opened
// at `open`, or 0.
size_t shortNumberList(const std::vector<Token>& t, size_t open)
{
    size_t items = 0;
    for (size_t k = open + 1; k < t.size(); ++k) {
        if (isPunct(t[k], "-"))
            ++k;
        if (k >= t.size() || t[k].type != Tok::Number ||
            (t[k].text.size() > 1 && (t[k].text[1] == 'x' || t[k].text[1] == 'X')) || ++items > kMaxShortInList)
            return 0;
        if (k + 1 < t.size() && isPunct(t[k + 1], ")"))
            return k + 1;
        if (k + 1 >= t.size() || !isPunct(t[k + 1], ","))
            return 0;
        ++k;
    }
    return 0;
}

// Where the column tested by the IN at `in` starts: a plain or qualified
// column name that nothing binding tighter than IN stands before; 0 when the
// left side is anything else.
size_t plainColumnBefore(const std::vector<Token>& t, size_t in)
{
    size_t end = in;
    if (end > 0 && t[end - 1].kw == KW_NOT)
        --end;
    auto isName = [&](size_t k) {
        return (t[k].type == Tok::Word && t[k].kw == KW_NONE) || t[k].type == Tok::QuotedIdent;
    };
    if (end == 0 || !isName(end - 1))
        return 0;
    size_t start = end - 1;
    if (start >= 2 && isPunct(t[start - 1], ".") && isName(start - 2))
        start -= 2;
    if (start == 0)
        return 0;
    const Token& before = t[start - 1];
    if (isPunct(before, "(") || isPunct(before, ",") || before.kw == KW_WHERE || before.kw == KW_ON ||
        before.kw == KW_OR || before.kw == KW_NOT || before.kw == KW_WHEN || before.kw == KW_HAVING)
        return start;
    if (before.kw != KW_AND)
        return 0;
    // An AND that closes a BETWEEN does not end the operand before it.
    int depth = 0;
    for (size_t k = start - 1; k-- > 0;) {
        if (isPunct(t[k], ")"))
            ++depth;
        else if (isPunct(t[k], "(") && depth-- == 0)
            return start;
        else if (depth == 0 && t[k].kw == KW_BETWEEN)
            return 0;
        else if (depth == 0 && (t[k].kw == KW_AND || t[k].kw == KW_OR || t[k].kw == KW_WHERE ||
                                t[k].kw == KW_ON || t[k].kw == KW_WHEN || t[k].kw == KW_HAVING))
            return start;
    }
    return start;
}

// column IN (a, b) -> (column = a OR column = b); NOT IN -> (column <> a AND
// column <> b): the same truth, NULLs included. `close` is the list's ')';
// the index of the last token written.
size_t expandShortList(std::vector<Token>& t, size_t column, size_t in, size_t close)
{
    const bool negated = t[in - 1].kw == KW_NOT;
    const std::vector<Token> name(t.begin() + static_cast<long>(column),
                                  t.begin() + static_cast<long>(negated ? in - 1 : in));
    std::vector<Token> out{punct("(")};
    for (size_t k = in + 2; k < close; ++k) {
        if (isPunct(t[k], ","))
            continue;
        if (out.size() > 1)
            out.push_back(word(negated ? "AND" : "OR"));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(punct(negated ? "<>" : "="));
        if (isPunct(t[k], "-"))
            out.push_back(t[k++]);
        out.push_back(t[k]);
    }
    out.push_back(punct(")"));
    t.erase(t.begin() + static_cast<long>(column), t.begin() + static_cast<long>(close + 1));
    t.insert(t.begin() + static_cast<long>(column), out.begin(), out.end());
    return column + out.size() - 1;
}

} // namespace

// A literal-only IN list is bound as one JSON array, so the statement is the
// same whatever the list's length. Lists with anything else stay as written.
void collapseInLists(std::vector<Token>& t)
{
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].kw != KW_IN || !isPunct(t[i + 1], "("))
            continue;
        if (const size_t close = shortNumberList(t, i + 1)) {
            if (const size_t column = plainColumnBefore(t, i))
                i = expandShortList(t, column, i, close);
            else
                i = close;
            continue;
        }
        std::string json = "[";
        size_t k = i + 2;
        bool literals = true;
        for (;; ++k) {
            const bool negative = k < t.size() && isPunct(t[k], "-");
            if (negative)
                ++k;
            SqlLiteral v;
            if (k >= t.size())
                literals = false;
            else if (t[k].type == Tok::Number && !(t[k].text.size() > 1 && (t[k].text[1] == 'x' || t[k].text[1] == 'X')) &&
                     parseNumber(t[k].text, v)) {
                v.i = negative ? -v.i : v.i;
                v.d = negative ? -v.d : v.d;
            } else if (t[k].type == Tok::String && !negative) {
                v.kind = SqlLiteral::Text;
                v.text = t[k].text;
            } else {
                literals = false;
            }
            if (!literals)
                break;
            if (json.size() > 1)
                json += ',';
            appendJsonValue(json, v);
            if (k + 1 < t.size() && isPunct(t[k + 1], ",")) {
                ++k;
                continue;
            }
            literals = k + 1 < t.size() && isPunct(t[k + 1], ")");
            ++k;
            break;
        }
        if (!literals)
            continue;
        json += ']';
        Token list;
        list.type = Tok::String;
        list.text = std::move(json);
        list.bare = true;
        // +value: no affinity of its own, so the left side's applies, as it
        // did to the literals (a text column IN (7) matches '7').
        const Token in[] = {punct("("),        word("SELECT"), punct("+"),  word("value"), word("FROM"),
                            word("json_each"), punct("("),     std::move(list), punct(")"), punct(")")};
        t.erase(t.begin() + static_cast<long>(i + 1), t.begin() + static_cast<long>(k + 1));
        t.insert(t.begin() + static_cast<long>(i + 1), in, in + 10);
        i += 10;
    }
}

} // namespace kmdb::tsql
