// What the adapter's passes share about operands: a name, what ends an
// operand, what binds tighter.
#include "platform/db/tsql/Rewrite.h"

namespace kmdb::tsql {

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

} // namespace kmdb::tsql
