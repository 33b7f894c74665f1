// SQL Server's + adds numbers and joins texts, chosen by the values' types at
// run time: each additive chain holding a + becomes tsql_add calls.
#include "platform/db/tsql/Rewrite.h"

namespace kmdb::tsql {

namespace {

// SQLite caps a function's arguments (SQLITE_MAX_FUNCTION_ARG, 127 at least
// in every build we use); longer chains nest.
constexpr size_t kMaxAddArgs = 100;

// A name that calls a function when '(' follows; other keywords before '('
// (IN, AND, VALUES) end the expression instead.
bool isFunctionName(const Token& x) { return x.type != Tok::Word || callsFunction(x); }

bool isNumberTerm(const std::vector<Token>& term)
{
    return (term.size() == 1 && term[0].type == Tok::Number) ||
           (term.size() == 2 && (isPunct(term[0], "-") || isPunct(term[0], "+")) && term[1].type == Tok::Number);
}

class PlusRewriter {
public:
    explicit PlusRewriter(const std::vector<Token>& t) : m_t(t) {}

    // Rewrites [from, to); parentheses and CASE ... END inside are rewritten
    // on their own.
    std::vector<Token> run(size_t from, size_t to)
    {
        std::vector<Token> out;
        Chain chain;
        bool expectOperand = true;
        for (size_t k = from; k < to; ++k) {
            const Token& x = m_t[k];
            if (x.type == Tok::Punct) {
                if (isPunct(x, "(")) {
                    const size_t close = matchParen(m_t, k);
                    if (close == std::string::npos || close >= to) {
                        out.insert(out.end(), m_t.begin() + static_cast<long>(k), m_t.begin() + static_cast<long>(to));
                        k = to;
                        break;
                    }
                    if (!expectOperand)
                        chain.flush(out);
                    group(chain.term, k, close);
                    k = close;
                    expectOperand = false;
                } else if (isPunct(x, "+") || isPunct(x, "-")) {
                    if (expectOperand) {
                        chain.term.push_back(x); // unary
                    } else {
                        chain.next(x.text[0]);
                        expectOperand = true;
                    }
                } else if (isPunct(x, "*") || isPunct(x, "/") || isPunct(x, "%") || isPunct(x, ".") ||
                           isPunct(x, "~")) {
                    chain.term.push_back(x);
                    // `*` where an operand is due is the wildcard (COUNT(*), T.*).
                    expectOperand = !(isPunct(x, "*") && expectOperand);
                } else {
                    chain.flush(out);
                    out.push_back(x);
                    expectOperand = true;
                }
                continue;
            }
            const bool call = k + 1 < to && isPunct(m_t[k + 1], "(") && isFunctionName(x);
            const size_t caseEnd = x.kw == KW_CASE ? matchCase(m_t, k, to) : std::string::npos;
            // A word T-SQL lets name a column is one where an operand is due,
            // and any word after a '.' is a name.
            const bool name = (expectOperand && mayNameColumn(x)) || (k > from && isPunct(m_t[k - 1], "."));
            if (x.type == Tok::Word && x.kw != KW_NONE && x.kw != KW_NULL && !call && caseEnd == std::string::npos &&
                !name) {
                chain.flush(out); // a keyword ends the expression
                out.push_back(x);
                expectOperand = true;
                continue;
            }
            if (!expectOperand)
                chain.flush(out); // an operand after an operand: an alias, a new item
            if (caseEnd != std::string::npos) {
                chain.term.push_back(x);
                const std::vector<Token> inner = run(k + 1, caseEnd);
                chain.term.insert(chain.term.end(), inner.begin(), inner.end());
                chain.term.push_back(m_t[caseEnd]);
                k = caseEnd;
            } else if (call) {
                const size_t close = matchParen(m_t, k + 1);
                if (close == std::string::npos || close >= to) {
                    chain.term.push_back(x);
                } else {
                    chain.term.push_back(x);
                    group(chain.term, k + 1, close);
                    k = close;
                }
            } else {
                chain.term.push_back(x);
            }
            expectOperand = false;
        }
        chain.flush(out);
        return out;
    }

private:
    struct Chain {
        std::vector<std::vector<Token>> terms;
        std::vector<char> ops; // ops[i] joins terms[i] and terms[i + 1]
        std::vector<Token> term;

        void next(char op)
        {
            terms.push_back(std::move(term));
            term.clear();
            ops.push_back(op);
        }

        void flush(std::vector<Token>& out)
        {
            if (terms.empty()) {
                out.insert(out.end(), term.begin(), term.end());
                term.clear();
                return;
            }
            terms.push_back(std::move(term));
            term.clear();
            bool plus = false, numbers = true, whole = true;
            for (char op : ops)
                plus = plus || op == '+';
            for (const auto& x : terms) {
                numbers = numbers && isNumberTerm(x);
                whole = whole && !x.empty(); // `a +=` and other forms not ours: as written
            }
            if (!plus || numbers || !whole) {
                for (size_t i = 0; i < terms.size(); ++i) {
                    if (i)
                        out.push_back(punct(ops[i - 1] == '+' ? "+" : "-"));
                    out.insert(out.end(), terms[i].begin(), terms[i].end());
                }
            } else {
                // Left to right, as SQL Server groups + and -.
                std::vector<Token> acc = std::move(terms[0]);
                size_t i = 0;
                while (i < ops.size()) {
                    if (ops[i] == '-') {
                        acc.push_back(punct("-"));
                        acc.insert(acc.end(), terms[i + 1].begin(), terms[i + 1].end());
                        ++i;
                        continue;
                    }
                    std::vector<Token> call = {word("tsql_add"), punct("(")};
                    call.insert(call.end(), acc.begin(), acc.end());
                    size_t args = 1;
                    while (i < ops.size() && ops[i] == '+' && args < kMaxAddArgs) {
                        call.push_back(punct(","));
                        call.insert(call.end(), terms[i + 1].begin(), terms[i + 1].end());
                        ++args;
                        ++i;
                    }
                    call.push_back(punct(")"));
                    acc.swap(call);
                }
                out.insert(out.end(), acc.begin(), acc.end());
            }
            terms.clear();
            ops.clear();
        }
    };

    // ( inner ) appended to term, inner rewritten on its own.
    void group(std::vector<Token>& term, size_t open, size_t close)
    {
        term.push_back(m_t[open]);
        const std::vector<Token> inner = run(open + 1, close);
        term.insert(term.end(), inner.begin(), inner.end());
        term.push_back(m_t[close]);
    }

    const std::vector<Token>& m_t;
};

} // namespace

std::vector<Token> rewritePlus(const std::vector<Token>& t)
{
    return PlusRewriter(t).run(0, t.size());
}

} // namespace kmdb::tsql
