// SQL Server compares texts by their collation whatever the two sides are;
// SQLite uses a collation only where a side is a column that has one or
// carries COLLATE, and compares bytes otherwise (a function's result, a
// variable, a + b). This pass marks where the text collation is written:
// after the last token of such an operand, of a grouped, sorted or
// partitioning expression, of a DISTINCT or compound select's item, of the
// computed item of a derived table, common table expression or view (SQLite
// gives their column the collation of an item that carries one) and of the
// argument of MIN, MAX and COUNT(DISTINCT); a select item it goes into is
// named as it was written. A bare column keeps its own collation and gets
// none: SQLite uses an index only for a comparison in the index's
// collation, integer columns' too.
#include "platform/db/tsql/Rewrite.h"

#include <strings.h>

namespace kmdb::tsql {

namespace {

bool isComparison(const Token& x)
{
    if (x.type == Tok::Punct) {
        static const char* const kOperators[] = {"=", "==", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
        for (const char* op : kOperators)
            if (x.text == op)
                return true;
        return false;
    }
    return x.kw == KW_IN || x.kw == KW_BETWEEN;
}

// [from, to) is a column: a plain or qualified name.
bool isColumn(const std::vector<Token>& t, size_t from, size_t to)
{
    return to > from && nameStart(t, to - 1) == from;
}

// The operand ending at `end` is a column, nothing binding tighter before it.
bool columnEndsAt(const std::vector<Token>& t, size_t end)
{
    const size_t start = nameStart(t, end);
    return start != std::string::npos && (start == 0 || !bindsTighter(t[start - 1]));
}

// The operand starting at `from` is a column, nothing binding tighter after it.
bool columnStartsAt(const std::vector<Token>& t, size_t from)
{
    const size_t end = nameEnd(t, from);
    return end != std::string::npos && (end == t.size() || !(isPunct(t[end], "(") || bindsTighter(t[end])));
}

// A number, signed or not, starts at `from`: what it is compared with is
// compared as a number.
bool numberAt(const std::vector<Token>& t, size_t from)
{
    if (from < t.size() && (isPunct(t[from], "-") || isPunct(t[from], "+")))
        ++from;
    return from < t.size() && t[from].type == Tok::Number;
}

// (1, 2, -3): a list of numbers only.
bool numberList(const std::vector<Token>& t, size_t open)
{
    if (open >= t.size() || !isPunct(t[open], "("))
        return false;
    for (size_t k = open + 1; k < t.size(); ++k) {
        if (isPunct(t[k], ")"))
            return k > open + 1;
        if (!(t[k].type == Tok::Number || isPunct(t[k], ",") || isPunct(t[k], "-") || isPunct(t[k], "+")))
            return false;
    }
    return false;
}

// a = b, a < b, a BETWEEN ..., a [NOT] IN (...): the collation after a when
// neither side is a column (IN and BETWEEN: when a is not) nor a number.
void markComparison(std::vector<Token>& t, size_t op)
{
    size_t end = op;
    if ((t[op].kw == KW_IN || t[op].kw == KW_BETWEEN) && end > 0 && t[end - 1].kw == KW_NOT)
        --end;
    if (end == 0 || !endsOperand(t[end - 1]))
        return;
    --end;
    // SET @v = ...: an assignment.
    if (t[end].type == Tok::Variable && end > 0 &&
        (t[end - 1].kw == KW_SET || t[end - 1].kw == KW_SELECT || isPunct(t[end - 1], ",")))
        return;
    if (columnEndsAt(t, end) || (t[op].type == Tok::Punct && columnStartsAt(t, op + 1)) ||
        t[end].type == Tok::Number || numberAt(t, op + 1) || numberList(t, op + 1))
        return;
    t[end].collate = true;
}

// CASE x WHEN v ...: compares x with each v.
void markCaseOperand(std::vector<Token>& t, size_t at)
{
    if (at + 1 >= t.size() || t[at + 1].kw == KW_WHEN)
        return;
    int paren = 0, cases = 0;
    for (size_t k = at + 1; k < t.size(); ++k) {
        if (isPunct(t[k], "("))
            ++paren;
        else if (isPunct(t[k], ")") && --paren < 0)
            return;
        else if (paren == 0 && t[k].kw == KW_CASE)
            ++cases;
        else if (paren == 0 && t[k].kw == KW_END)
            --cases;
        else if (paren == 0 && cases == 0 && t[k].kw == KW_WHEN) {
            if (!isColumn(t, at + 1, k) && endsOperand(t[k - 1]))
                t[k - 1].collate = true;
            return;
        }
    }
}

// MIN(x), MAX(x), COUNT(DISTINCT x): the collation after x.
void markAggregate(std::vector<Token>& t, size_t at)
{
    const bool count = strcasecmp(t[at].text.c_str(), "COUNT") == 0;
    if (!(count || t[at].kw == KW_MAX || strcasecmp(t[at].text.c_str(), "MIN") == 0) || at + 1 >= t.size() ||
        !isPunct(t[at + 1], "("))
        return;
    const size_t close = matchParen(t, at + 1);
    if (close == std::string::npos)
        return;
    size_t from = at + 2;
    const bool distinct = from < close && t[from].kw == KW_DISTINCT;
    if (distinct)
        ++from;
    else if (count)
        return;
    int depth = 0;
    for (size_t k = from; k < close; ++k) {
        depth += isPunct(t[k], "(") ? 1 : isPunct(t[k], ")") ? -1 : 0;
        if (depth == 0 && isPunct(t[k], ","))
            return; // MAX(a, b): not an aggregate
    }
    if (from < close && !isColumn(t, from, close) && t[close - 1].type != Tok::Number && endsOperand(t[close - 1]))
        t[close - 1].collate = true;
}

std::vector<std::pair<size_t, size_t>> itemsOf(const std::vector<Token>& t, size_t select)
{
    const size_t from = firstItem(t, select);
    return selectItems(t, from, selectListEnd(t, from));
}

// Where a select item's expression ends, and whether it names itself (AS
// alias, or an alias without AS).
struct ItemParts {
    size_t end;
    bool aliased;
};
ItemParts partsOf(const std::vector<Token>& t, std::pair<size_t, size_t> item)
{
    const size_t b = item.first, e = item.second;
    if (e - b >= 3 && t[e - 2].kw == KW_AS)
        return {e - 2, true};
    if (e - b >= 2 && (isColumnWord(t[e - 1]) || t[e - 1].type == Tok::String) && endsOperand(t[e - 2]))
        return {e - 1, true};
    return {e, false};
}

// A select item given the collation (a column keeps its own).
void markItem(std::vector<Token>& t, std::pair<size_t, size_t> item)
{
    const size_t b = item.first, e = partsOf(t, item).end;
    if (e <= b || isColumn(t, b, e) || isPunct(t[e - 1], "*") || !endsOperand(t[e - 1]) ||
        (e - b == 1 && (t[b].type == Tok::Number || t[b].type == Tok::String || t[b].kw == KW_NULL)))
        return;
    t[e - 1].collate = true;
}

// COUNT, SUM, AVG: a number, and a bare COUNT(*) is counted from the b-tree,
// which one given a collation is not.
bool countsOrAdds(const std::vector<Token>& t, std::pair<size_t, size_t> item)
{
    const Token& x = t[item.first];
    if (item.first + 1 >= item.second || !isPunct(t[item.first + 1], "("))
        return false;
    return isWord(x, "COUNT") || isWord(x, "COUNT_BIG") || isWord(x, "SUM") || isWord(x, "AVG");
}

// The SELECT at i makes the columns of a derived table (FROM (SELECT ...),
// JOIN (SELECT ...), FROM a, (SELECT ...)), a common table expression (name
// AS (SELECT ...)) or, in a CREATE, a view (AS SELECT).
bool makesColumns(const std::vector<Token>& t, size_t i)
{
    if (i < 2)
        return false;
    if (t[i - 1].kw == KW_AS)
        return t[0].kw == KW_CREATE;
    if (!isPunct(t[i - 1], "("))
        return false;
    const Token& before = t[i - 2];
    if (before.kw == KW_FROM || before.kw == KW_JOIN || before.kw == KW_AS)
        return true;
    if (!isPunct(before, ","))
        return false;
    int depth = 0;
    for (size_t k = i - 2; k-- > 0;) {
        if (isPunct(t[k], ")"))
            ++depth;
        else if (isPunct(t[k], "(") && depth-- == 0)
            return false;
        else if (depth == 0 && t[k].kw == KW_FROM)
            return true;
        else if (depth == 0 && (t[k].kw == KW_SELECT || t[k].kw == KW_WHERE || t[k].kw == KW_SET ||
                                t[k].kw == KW_BY || t[k].kw == KW_HAVING || t[k].kw == KW_VALUES))
            return false;
    }
    return false;
}

// The alias an item names itself by, or empty.
std::string aliasOf(const std::vector<Token>& t, std::pair<size_t, size_t> item)
{
    const ItemParts parts = partsOf(t, item);
    return parts.aliased ? t[item.second - 1].text : std::string();
}

// An item without a name of its own that the collation went into keeps the
// name it had: the text as written before it.
void nameItems(std::vector<Token>& t, size_t select)
{
    for (const auto& item : itemsOf(t, select)) {
        const size_t b = item.first, e = item.second;
        if (e <= b || partsOf(t, item).aliased || t[b].itemStart || t[e - 1].named)
            continue;
        bool marked = false;
        for (size_t k = b; k < e && !marked; ++k)
            marked = t[k].collate;
        if (marked) {
            t[b].itemStart = true;
            t[e - 1].named = true;
        }
    }
}

// The SELECT whose clause holds the token at `at`: the last one before it
// at its depth.
size_t owningSelect(const std::vector<Token>& t, size_t at)
{
    int depth = 0;
    for (size_t k = at; k-- > 0;) {
        if (isPunct(t[k], ")"))
            ++depth;
        else if (isPunct(t[k], "(") && depth-- == 0)
            return std::string::npos;
        else if (depth == 0 && t[k].kw == KW_SELECT)
            return k;
    }
    return std::string::npos;
}

// Whether the SELECT at i is an arm of a UNION, EXCEPT or INTERSECT.
bool isArm(const std::vector<Token>& t, size_t i)
{
    if (afterCompound(t, i))
        return true;
    int depth = 0;
    for (size_t k = i + 1; k < t.size(); ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if ((isPunct(t[k], ")") && depth-- == 0) || (depth == 0 && isPunct(t[k], ";")))
            return false;
        else if (depth == 0 && isCompound(t[k]))
            return true;
    }
    return false;
}

bool isPartition(const Token& x) { return isWord(x, "PARTITION"); }

// A window's frame (ROWS/RANGE/GROUPS BETWEEN ..., ... PRECEDING, CURRENT
// ROW) at k: it ends the window's ORDER BY terms.
bool isFrameStart(const std::vector<Token>& t, size_t k)
{
    if (!isWord(t[k], "ROWS") && !isWord(t[k], "RANGE") && !isWord(t[k], "GROUPS"))
        return false;
    if (k + 1 >= t.size())
        return false;
    const Token& next = t[k + 1];
    return next.kw == KW_BETWEEN || next.type == Tok::Number || isWord(next, "UNBOUNDED") || isWord(next, "CURRENT");
}

// ORDER BY / GROUP BY / PARTITION BY terms at `by` (the BY): an expression
// gets the collation; a position or an alias gives it to the item it names.
void markOrderTerms(std::vector<Token>& t, size_t by)
{
    // GROUP BY and PARTITION BY terms end where an ORDER BY starts.
    const bool beforeOrder = t[by - 1].kw == KW_GROUP || isPartition(t[by - 1]);
    size_t end = by + 1;
    int depth = 0;
    for (; end < t.size(); ++end) {
        const Token& x = t[end];
        if (isPunct(x, "("))
            ++depth;
        else if (isPunct(x, ")") && depth-- == 0)
            break;
        else if (depth == 0 && (isPunct(x, ";") || x.kw == KW_LIMIT || x.kw == KW_OFFSET || x.kw == KW_HAVING ||
                                x.kw == KW_FOR || isCompound(x) || (beforeOrder && x.kw == KW_ORDER) ||
                                isFrameStart(t, end)))
            break;
    }
    const size_t select = owningSelect(t, by - 1);
    // A compound's arms have their items marked already.
    const bool named = select != std::string::npos && !isArm(t, select);
    for (auto term : selectItems(t, by + 1, end)) {
        size_t b = term.first, e = term.second;
        if (e > b && (t[e - 1].kw == KW_ASC || t[e - 1].kw == KW_DESC))
            --e;
        bool collated = false;
        for (size_t k = b; k < e; ++k)
            collated = collated || t[k].kw == KW_COLLATE;
        if (e <= b || collated)
            continue;
        if (e - b == 1 && (t[b].type == Tok::Number || isColumnWord(t[b]))) {
            if (!named)
                continue;
            const auto items = itemsOf(t, select);
            for (size_t n = 0; n < items.size(); ++n) {
                const bool position = t[b].type == Tok::Number && t[b].text == std::to_string(n + 1);
                const std::string alias = t[b].type == Tok::Number ? std::string() : aliasOf(t, items[n]);
                if (position || (!alias.empty() && strcasecmp(alias.c_str(), t[b].text.c_str()) == 0))
                    markItem(t, items[n]);
            }
            continue;
        }
        if (!isColumn(t, b, e) && endsOperand(t[e - 1]))
            t[e - 1].collate = true;
    }
}

} // namespace

void collateTexts(std::vector<Token>& t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (isComparison(x))
            markComparison(t, i);
        else if (x.kw == KW_CASE)
            markCaseOperand(t, i);
        else if (x.kw == KW_BY && i > 0 &&
                 (t[i - 1].kw == KW_ORDER || t[i - 1].kw == KW_GROUP || isPartition(t[i - 1])))
            markOrderTerms(t, i);
        else if (x.kw == KW_SELECT && ((i + 1 < t.size() && t[i + 1].kw == KW_DISTINCT) || isArm(t, i)))
            for (const auto& item : itemsOf(t, i))
                markItem(t, item);
        else if (x.kw == KW_SELECT && makesColumns(t, i)) {
            for (const auto& item : itemsOf(t, i))
                if (!countsOrAdds(t, item))
                    markItem(t, item);
        } else if (x.type == Tok::Word && i + 1 < t.size() && isPunct(t[i + 1], "("))
            markAggregate(t, i);
    }
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].kw == KW_SELECT)
            nameItems(t, i);
}

} // namespace kmdb::tsql
