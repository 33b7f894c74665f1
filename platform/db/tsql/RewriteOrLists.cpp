// Long chains of equalities of one column with numbers, as id lists are
// written ((jobId = 1) OR (jobId = 2) OR ...), become one IN list, which the
// IN pass then binds as a single value: the statement text is the same for
// every list, so it is prepared once, not once per list in time that grows
// with the list.
#include "platform/db/tsql/Rewrite.h"

#include <strings.h>

namespace kmdb::tsql {

namespace {

bool isNameToken(const Token& x) { return (x.type == Tok::Word && x.kw == KW_NONE) || x.type == Tok::QuotedIdent; }

struct OrOperand {
    size_t column = 0, columnEnd = 0; // the column's tokens
    size_t value = 0, valueEnd = 0;   // the number, with its sign
};

// [(...] column = [-]integer [)...] at k; the index after it, or npos.
size_t readOperand(const std::vector<Token>& t, size_t k, size_t end, OrOperand& op)
{
    size_t opens = 0;
    while (k < end && isPunct(t[k], "(")) {
        ++opens;
        ++k;
    }
    if (k >= end || !isNameToken(t[k]))
        return std::string::npos;
    op.column = k++;
    if (k + 1 < end && isPunct(t[k], ".") && isNameToken(t[k + 1]))
        k += 2;
    op.columnEnd = k;
    if (k >= end || !isPunct(t[k], "="))
        return std::string::npos;
    op.value = ++k;
    if (k < end && isPunct(t[k], "-"))
        ++k;
    SqlLiteral v;
    if (k >= end || t[k].type != Tok::Number || t[k].keep || !parseNumber(t[k].text, v) ||
        v.kind != SqlLiteral::Integer || (t[k].text.size() > 1 && (t[k].text[1] == 'x' || t[k].text[1] == 'X')))
        return std::string::npos;
    op.valueEnd = ++k;
    for (; opens > 0; --opens, ++k)
        if (k >= end || !isPunct(t[k], ")"))
            return std::string::npos;
    return k;
}

bool sameColumn(const std::vector<Token>& t, const OrOperand& a, const OrOperand& b)
{
    if (a.columnEnd - a.column != b.columnEnd - b.column)
        return false;
    for (size_t i = 0; i < a.columnEnd - a.column; ++i)
        if (strcasecmp(t[a.column + i].text.c_str(), t[b.column + i].text.c_str()) != 0)
            return false;
    return true;
}

// The chain starting at `from`: its operands and where it ends; empty when
// what is there is not such a chain.
std::vector<OrOperand> readChain(const std::vector<Token>& t, size_t from, size_t end, size_t& after)
{
    std::vector<OrOperand> ops;
    size_t k = from;
    for (;;) {
        OrOperand op;
        k = readOperand(t, k, end, op);
        if (k == std::string::npos || (!ops.empty() && !sameColumn(t, ops.front(), op)))
            return {};
        ops.push_back(op);
        if (k < end && t[k].kw == KW_OR) {
            ++k;
            continue;
        }
        after = k;
        return ops;
    }
}

// What may follow a whole WHERE condition at its own depth.
bool endsCondition(const std::vector<Token>& t, size_t k)
{
    if (k >= t.size() || isPunct(t[k], ")") || isPunct(t[k], ";"))
        return true;
    switch (t[k].kw) {
    case KW_ORDER: case KW_GROUP: case KW_HAVING: case KW_LIMIT: case KW_UNION: case KW_EXCEPT: case KW_INTERSECT:
        return true;
    default:
        return false;
    }
}

void replaceChain(std::vector<Token>& t, size_t from, size_t to, const std::vector<OrOperand>& ops)
{
    std::vector<Token> list(t.begin() + static_cast<long>(ops.front().column),
                            t.begin() + static_cast<long>(ops.front().columnEnd));
    list.push_back(word("IN"));
    list.push_back(punct("("));
    for (size_t i = 0; i < ops.size(); ++i) {
        if (i > 0)
            list.push_back(punct(","));
        list.insert(list.end(), t.begin() + static_cast<long>(ops[i].value),
                    t.begin() + static_cast<long>(ops[i].valueEnd));
    }
    list.push_back(punct(")"));
    t.erase(t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(to));
    t.insert(t.begin() + static_cast<long>(from), list.begin(), list.end());
}

} // namespace

bool collapseOrLists(std::vector<Token>& t, size_t minTerms)
{
    bool changed = false;
    for (size_t i = 0; i < t.size(); ++i) {
        // A whole parenthesised group, or a whole WHERE condition.
        const bool group = isPunct(t[i], "(");
        if (!group && t[i].kw != KW_WHERE)
            continue;
        const size_t close = group ? matchParen(t, i) : t.size();
        if (close == std::string::npos)
            continue;
        size_t after = 0;
        const std::vector<OrOperand> ops = readChain(t, i + 1, close, after);
        if (ops.size() < minTerms || (group ? after != close : !endsCondition(t, after)))
            continue;
        replaceChain(t, i + 1, after, ops);
        changed = true;
    }
    return changed;
}

} // namespace kmdb::tsql
