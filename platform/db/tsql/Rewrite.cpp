#include "platform/db/tsql/Rewrite.h"

#include "platform/db/TextCollation.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace kmdb::tsql {

namespace {

bool startsDdl(const std::vector<Token>& t)
{
    return !t.empty() && ((t[0]).kw == KW_CREATE || (t[0]).kw == KW_ALTER || (t[0]).kw == KW_DROP || (t[0]).kw == KW_PRAGMA);
}

// Marks literals that must stay in the text: ORDER/GROUP BY positions, aliases,
// everything in DDL.
void markKeptLiterals(std::vector<Token>& t, bool ddl)
{
    if (ddl) {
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
        if (x.type == Tok::Number && prev && !byDepths.empty() && byDepths.back() == depth &&
            ((*prev).kw == KW_BY || isPunct(*prev, ",")))
            x.keep = true;
        if (x.type == Tok::Number && x.text.size() > 1 && (x.text[1] == 'x' || x.text[1] == 'X'))
            x.keep = true;
    }
}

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

// A select item being named as it was written: where it begins in the
// output, and the text the collation pass added inside it, left out of its
// name.
struct Naming {
    size_t start;
    std::vector<std::pair<size_t, size_t>> added;
};

// After a token: the text collation after a text literal (but one bound bare
// or kept in the text) and after a token the collation pass marked, unless
// the statement's own COLLATE stands there (`written`); at the end of a
// select item the pass named, its name as written.
void appendCollation(std::string& out, const Token& x, bool written, std::vector<Naming>& naming)
{
    const bool literal = x.type == Tok::String && !x.keep && !x.bare;
    const size_t from = out.size();
    if ((x.collate || literal) && !written) {
        out += " COLLATE ";
        out += kTextCollation;
    }
    if (!literal && out.size() > from)
        for (Naming& n : naming)
            n.added.emplace_back(from, out.size());
    if (!x.named || naming.empty())
        return;
    Naming item = std::move(naming.back());
    naming.pop_back();
    std::string name;
    size_t at = item.start;
    for (const auto& [b, e] : item.added) {
        name.append(out, at, b - at);
        at = e;
    }
    name.append(out, at, std::string::npos);
    const size_t alias = out.size();
    out += " AS ";
    appendQuoted(out, name, '"');
    for (Naming& n : naming)
        n.added.emplace_back(alias, out.size());
}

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

AdaptedSql adaptFully(const std::string& text, const AdaptOptions& options)
{
    bool cacheable = true;
    return adaptFully(text, options, cacheable);
}

AdaptedSql adaptFully(const std::string& text, const AdaptOptions& options, bool& cacheable)
{
    cacheable = true;
    AdaptedSql result;
    std::vector<Token> t;
    if (!tokenize(text, t, result.error))
        return result;
    // Only the passes this text needs.
    bool in = false, hint = false, func = false, top = false, dbo = false, select = false, plus = false,
         compound = false, textFunctions = false, collate = false;
    size_t ors = 0;
    for (const Token& x : t) {
        switch (x.kw) {
        case KW_DBO:
        case KW_HISTORY: dbo = true; break;
        case KW_IN: in = true; break;
        case KW_HINT: hint = true; break;
        case KW_ISNULL:
        case KW_CAST:
        case KW_CONVERT: func = true; break;
        case KW_TOP: top = true; break;
        case KW_OR: ++ors; break;
        case KW_SELECT: select = true; break;
        case KW_UNION:
        case KW_EXCEPT:
        case KW_INTERSECT: compound = true; break;
        case KW_LIKE: textFunctions = true; break;
        case KW_COLLATE: collate = true; break;
        default:
            plus = plus || isPunct(x, "+");
            textFunctions = textFunctions || isCaseFunction(x);
            break;
        }
    }
    // Before any pass: they read the layer's name after a COLLATE.
    if (collate && !layerCollations(t, result.error))
        return result;
    const bool ddl = startsDdl(t);
    // A view's body is a select, whose texts compare as a query's do; its
    // literals stay in the text, since what makes an object takes no
    // parameters.
    const bool view = ddl && t.size() > 1 && t[0].kw == KW_CREATE && isWord(t[1], "VIEW");
    if (dbo) {
        // The owner schema: every object here is the database's own. The
        // history tables live in the main file under their own names.
        std::vector<Token> out;
        out.reserve(t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            if ((t[i].kw == KW_DBO || t[i].kw == KW_HISTORY) && i + 1 < t.size() && isPunct(t[i + 1], ".") &&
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
    if (func) {
        rewriteXmlValue(t);
        t = rewriteFunctions(std::move(t));
    }
    if (ors + 1 >= kMinOrListTerms && options.parameterize && !ddl && collapseOrLists(t, kMinOrListTerms)) {
        in = true;
        ors = 0;
        for (const Token& x : t)
            ors += x.kw == KW_OR;
    }
    if (in && options.parameterize && !ddl)
        collapseInLists(t);
    if (select)
        rewriteSelectAliases(t);
    if ((top || compound) && !rewriteTop(t, result.error))
        return result;
    if (!t.empty() && (t[0].kw == KW_DELETE || t[0].kw == KW_UPDATE) && !rewriteDml(t, result.error))
        return result;
    if (fillInsertColumns(t))
        cacheable = false;
    if (plus)
        t = rewritePlus(t);
    if (textFunctions && !rewriteTextFunctions(t, result.error))
        return result;
    if (ors >= options.orBalanceThreshold)
        t = balanceOrChains(t, 0, t.size(), options.orBalanceThreshold);
    if (!ddl || view)
        collateTexts(t);
    markKeptLiterals(t, ddl && !view);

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
    const bool parameterize = options.parameterize && !view && literalCount <= kMaxParameters;
    const int firstVariable = options.firstParameter + (parameterize ? static_cast<int>(literalCount) : 0);

    std::string& out = result.sql;
    out.reserve(text.size() + 16);
    // A bare ? takes the number after the highest so far, and SQLite prepares
    // it in constant time; ?N costs a search through every parameter before
    // it, which makes long lists prepare in quadratic time. ?N only where a
    // variable's number came first.
    int highest = 0;
    std::vector<Naming> naming; // the select items being named, innermost last
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        // The statement's own COLLATE, after this token or ending with it.
        const bool written = (i + 1 < t.size() && t[i + 1].kw == KW_COLLATE) || (i > 0 && t[i - 1].kw == KW_COLLATE);
        if (needsSpace(out, x))
            out += ' ';
        if (x.itemStart)
            naming.push_back({out.size(), {}});
        if (parameterize && pulled[i]) {
            const int number = options.firstParameter + static_cast<int>(result.literals.size());
            out += '?';
            if (number != highest + 1)
                out += std::to_string(number);
            highest = std::max(highest, number);
            appendCollation(out, x, written, naming);
            result.literals.push_back(std::move(values[i]));
            continue;
        }
        switch (x.type) {
        case Tok::Word:
            if (x.layerName) {
                const size_t from = out.size();
                out += "tsql_";
                for (Naming& n : naming)
                    n.added.emplace_back(from, out.size());
            }
            out += x.text;
            break;
        case Tok::Punct:
            out += x.text;
            break;
        case Tok::Variable: {
            size_t v = 0;
            while (v < result.variables.size() && strcasecmp(result.variables[v].c_str(), x.text.c_str()) != 0)
                ++v;
            if (v == result.variables.size())
                result.variables.push_back(x.text);
            const int number = firstVariable + static_cast<int>(v);
            out += '?';
            if (number != highest + 1)
                out += std::to_string(number);
            highest = std::max(highest, number);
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
            break;
        }
        appendCollation(out, x, written, naming);
    }
    return result;
}

} // namespace kmdb::tsql
