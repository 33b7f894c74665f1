// T-SQL's UPPER, LOWER and LIKE call the layer's own functions (tsql_upper,
// tsql_lower, tsql_like): SQLite's upper(), lower() and LIKE stay SQLite's,
// so an index, view or trigger a host builds on them holds the same
// whichever program writes the row.
#include "platform/db/tsql/Rewrite.h"

namespace kmdb::tsql {

namespace {

constexpr size_t kNone = std::string::npos;

// A value standing alone: a literal, a variable, NULL.
bool isLikeValue(const Token& x)
{
    return x.type == Tok::Number || x.type == Tok::String || x.type == Tok::Variable || x.kw == KW_NULL;
}

bool isUnary(const Token& x) { return isPunct(x, "-") || isPunct(x, "+") || isPunct(x, "~"); }

// The CASE that the END at `end` closes, or kNone.
size_t openingCase(const std::vector<Token>& t, size_t end)
{
    int depth = 0, paren = 0;
    for (size_t k = end; k-- > 0;) {
        if (isPunct(t[k], ")"))
            ++paren;
        else if (isPunct(t[k], "("))
            --paren;
        else if (paren == 0 && t[k].kw == KW_END)
            ++depth;
        else if (paren == 0 && t[k].kw == KW_CASE && depth-- == 0)
            return k;
    }
    return kNone;
}

// The token at i ends an operand: a name wherever it stands, a value, ...
bool endsOperandAt(const std::vector<Token>& t, size_t i) { return endsOperand(t[i]) || isNameAt(t, i); }

// Where the operand ending before `end` starts, or kNone.
size_t operandBefore(const std::vector<Token>& t, size_t end)
{
    size_t k = end;
    for (;;) {
        if (k >= 2 && t[k - 2].kw == KW_COLLATE && isColumnWord(t[k - 1]))
            k -= 2;
        if (k == 0)
            return kNone;
        const Token& x = t[k - 1];
        if (isPunct(x, ")")) {
            k = openingParen(t, k - 1);
            if (k == kNone)
                return kNone;
            if (k > 0 && callsFunction(t[k - 1]))
                --k;
        } else if (isNameAt(t, k - 1) || isLikeValue(x)) {
            --k;
        } else if (x.kw == KW_END) {
            k = openingCase(t, k - 1);
            if (k == kNone)
                return kNone;
        } else {
            return kNone;
        }
        while (k >= 2 && isPunct(t[k - 1], ".") && isNameAt(t, k - 2))
            k -= 2;
        if (k > 0 && bindsTighter(t[k - 1]) && k >= 2 && endsOperandAt(t, k - 2)) {
            --k; // a binary operator: its left side is part of the operand
            continue;
        }
        while (k > 0 && isUnary(t[k - 1]))
            --k;
        return k;
    }
}

// Where the operand starting at `from` ends, or kNone.
size_t operandAfter(const std::vector<Token>& t, size_t from)
{
    size_t k = from;
    for (;;) {
        while (k < t.size() && isUnary(t[k]))
            ++k;
        if (k >= t.size())
            return kNone;
        const Token& x = t[k];
        const size_t name = nameEnd(t, k);
        if (isPunct(x, "(") || (callsFunction(x) && k + 1 < t.size() && isPunct(t[k + 1], "("))) {
            const size_t close = matchParen(t, isPunct(x, "(") ? k : k + 1);
            if (close == kNone)
                return kNone;
            k = close + 1;
        } else if (name != kNone) {
            k = name;
        } else if (x.kw == KW_CASE) {
            const size_t end = matchCase(t, k, t.size());
            if (end == kNone)
                return kNone;
            k = end + 1;
        } else if (isLikeValue(x)) {
            ++k;
        } else {
            return kNone;
        }
        if (k + 1 < t.size() && t[k].kw == KW_COLLATE && isColumnWord(t[k + 1]))
            k += 2;
        if (k < t.size() && bindsTighter(t[k])) {
            ++k;
            continue;
        }
        return k;
    }
}

void append(std::vector<Token>& out, const std::vector<Token>& t, size_t from, size_t to)
{
    out.insert(out.end(), t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(to));
}

// The first `value [NOT] LIKE pattern [ESCAPE escape]` at or after `from`
// becomes `[NOT] tsql_like(value, pattern[, escape])`, its operands in the
// order written (their literals bind in that order). Sets `from` to where
// the next LIKE is looked for, kNone when none is left; false when the
// operands cannot be read.
bool rewriteOneLike(std::vector<Token>& t, size_t& from)
{
    size_t like = from;
    while (like < t.size() && t[like].kw != KW_LIKE)
        ++like;
    from = kNone;
    if (like == t.size())
        return true;
    const bool negated = like > 0 && t[like - 1].kw == KW_NOT;
    const size_t valueEnd = negated ? like - 1 : like;
    const size_t value = operandBefore(t, valueEnd);
    const size_t patternEnd = operandAfter(t, like + 1);
    if (value == kNone || value == valueEnd || patternEnd == kNone || patternEnd == like + 1)
        return false;
    size_t end = patternEnd, escape = kNone;
    if (end < t.size() && t[end].kw == KW_ESCAPE) {
        const size_t escapeEnd = operandAfter(t, end + 1);
        if (escapeEnd == kNone || escapeEnd == end + 1)
            return false;
        escape = end + 1;
        end = escapeEnd;
    }
    std::vector<Token> out;
    out.reserve(t.size() + 4);
    append(out, t, 0, value);
    if (negated)
        out.push_back(t[like - 1]);
    out.push_back(word("tsql_like"));
    out.push_back(punct("("));
    append(out, t, value, valueEnd);
    out.push_back(punct(","));
    append(out, t, like + 1, patternEnd);
    if (escape != kNone) {
        out.push_back(punct(","));
        append(out, t, escape, end);
    }
    out.push_back(punct(")"));
    append(out, t, end, t.size());
    t.swap(out);
    from = value; // a LIKE inside the operands comes after `value` still
    return true;
}

} // namespace

bool isCaseFunction(const Token& x) { return isWord(x, "UPPER") || isWord(x, "LOWER"); }

bool rewriteTextFunctions(std::vector<Token>& t, std::string& error)
{
    // A name with '(' after it names a table where no operand stands:
    // INSERT INTO Upper (a, b), CREATE TABLE Lower (...).
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (isCaseFunction(t[i]) && isPunct(t[i + 1], "(") && operandStandsAt(t, i))
            t[i].layerName = true;
    for (size_t at = 0; at != kNone;)
        if (!rewriteOneLike(t, at)) {
            error = "Incorrect syntax near 'LIKE': an operand of it cannot be read (a reserved word naming a column "
                    "goes in brackets).";
            return false;
        }
    return true;
}

} // namespace kmdb::tsql
