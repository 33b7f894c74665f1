// What the adapter's passes share about operands: a name, what ends an
// operand, what binds tighter, and whether an operand (a call) stands at a
// place or a name there names a table.
#include "platform/db/tsql/Rewrite.h"

namespace kmdb::tsql {

namespace {

// In `SELECT TOP n` / `TOP (n)` the token before i ends TOP's count: the
// select list starts at i.
bool afterTopCount(const std::vector<Token>& t, size_t i)
{
    const Token& prev = t[i - 1];
    if (prev.type == Tok::Number || prev.type == Tok::Variable)
        return i >= 2 && t[i - 2].kw == KW_TOP;
    if (!isPunct(prev, ")"))
        return false;
    const size_t open = openingParen(t, i - 1);
    return open != std::string::npos && open > 0 && t[open - 1].kw == KW_TOP;
}

// The ',' at `comma` parts table names: the sources after FROM, or the
// common table expressions after WITH.
bool partsTables(const std::vector<Token>& t, size_t comma)
{
    int depth = 0;
    for (size_t k = comma; k-- > 0;) {
        if (isPunct(t[k], ")")) {
            ++depth;
        } else if (isPunct(t[k], "(")) {
            if (depth-- == 0)
                return false; // a list in parentheses: arguments, values, columns
        } else if (depth == 0) {
            switch (t[k].kw) {
            case KW_FROM: case KW_WITH: return true;
            case KW_SELECT: case KW_WHERE: case KW_SET: case KW_VALUES: case KW_BY: case KW_HAVING: return false;
            default: break;
            }
        }
    }
    return false;
}

// The ON at `on` names the table of a CREATE INDEX.
bool indexesOn(const std::vector<Token>& t, size_t on)
{
    if (t[0].kw != KW_CREATE)
        return false;
    for (size_t k = 1; k < on; ++k) {
        if (isWord(t[k], "INDEX"))
            return true;
        if (t[k].type == Tok::Punct && !isPunct(t[k], "."))
            return false;
    }
    return false;
}

} // namespace

bool isColumnWord(const Token& x)
{
    return x.type == Tok::QuotedIdent ||
           (x.type == Tok::Word && (x.kw == KW_NONE || x.kw == KW_ROWCOUNT || mayNameColumn(x)));
}

bool isNameAt(const std::vector<Token>& t, size_t i)
{
    return isColumnWord(t[i]) || (t[i].type == Tok::Word && i > 0 && isPunct(t[i - 1], "."));
}

size_t nameStart(const std::vector<Token>& t, size_t end)
{
    if (!isNameAt(t, end))
        return std::string::npos;
    size_t start = end;
    while (start >= 2 && isPunct(t[start - 1], ".") && isNameAt(t, start - 2))
        start -= 2;
    return start;
}

size_t nameEnd(const std::vector<Token>& t, size_t from)
{
    if (from >= t.size() || !isNameAt(t, from))
        return std::string::npos;
    size_t end = from + 1;
    while (end + 1 < t.size() && isPunct(t[end], ".") && isNameAt(t, end + 1))
        end += 2;
    return end;
}

bool endsOperand(const Token& x)
{
    switch (x.type) {
    case Tok::Word: return isColumnWord(x) || x.kw == KW_NULL || x.kw == KW_END;
    case Tok::Punct: return x.text == ")";
    default: return true;
    }
}

bool bindsTighter(const Token& x)
{
    if (x.kw == KW_COLLATE)
        return true;
    static const char* const kOperators[] = {"+", "-", "*", "/", "%", "||", "&", "|", "^", "~", "<<", ">>", ".", "::"};
    if (x.type == Tok::Punct)
        for (const char* op : kOperators)
            if (x.text == op)
                return true;
    return false;
}

size_t openingParen(const std::vector<Token>& t, size_t close)
{
    int depth = 0;
    for (size_t k = close + 1; k-- > 0;) {
        if (isPunct(t[k], ")"))
            ++depth;
        else if (isPunct(t[k], "(") && --depth == 0)
            return k;
    }
    return std::string::npos;
}

bool operandStandsAt(const std::vector<Token>& t, size_t i)
{
    if (i == 0)
        return true; // a condition alone
    const Token& prev = t[i - 1];
    if (isPunct(prev, "."))
        return false;
    if (isPunct(prev, ","))
        return !partsTables(t, i - 1);
    if (afterTopCount(t, i))
        return true;
    // Only an alias follows an operand; TABLE, VIEW, REFERENCES and the like
    // are names to the lexer.
    if (endsOperand(prev))
        return false;
    switch (prev.kw) {
    case KW_FROM: case KW_JOIN: case KW_INTO: case KW_INSERT: case KW_UPDATE: case KW_WITH: case KW_AS: case KW_EXISTS:
        return false; // a table's name, an alias, a type; a sub-select's '(' after EXISTS
    case KW_ON:
        return !indexesOn(t, i - 1);
    default:
        return true;
    }
}

} // namespace kmdb::tsql
