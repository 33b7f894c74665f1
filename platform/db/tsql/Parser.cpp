// Parses a T-SQL batch into a Program: statement boundaries as SQL Server
// draws them, control flow, declarations and assignments.
#include "platform/db/tsql/Lexer.h"
#include "platform/db/tsql/Program.h"
#include "platform/db/tsql/Rewrite.h"

#include <atomic>

#include <strings.h>
#include <unordered_map>

namespace kmdb::tsql {

namespace {

// Only word tokens can start a statement, matched case-insensitively against this list.
// statementEnd and conditionEnd use it to find where a statement ends when no semicolon separates
// it from the next. WITH is not in the list, since it starts a statement only as a CTE.
bool startsStatement(const Token& x)
{
    static const char* const words[] = {"BEGIN", "SELECT", "SET",  "INSERT", "UPDATE",  "DELETE", "DECLARE", "IF",
                                        "RETURN", "EXEC",  "EXECUTE", "PRINT", "TRUNCATE", "CREATE", "DROP", "WHILE"};
    if (x.type != Tok::Word)
        return false;
    for (const char* w : words)
        if (strcasecmp(x.text.c_str(), w) == 0)
            return true;
    return false;
}

// Keeps the batch's tokens in m_t and a cursor m_i into them. Each statement method consumes its
// tokens and leaves m_i on the first token it did not use. Errors are reported by returning false,
// with the message left in m_prog.error.
class Parser {
public:
    Parser(const std::string& src, Program& prog) : m_src(src), m_prog(prog) {}

    void run()
    {
        // On a tokenizer error the root stays an empty Block and only m_prog.error is set.
        if (!tokenize(m_src, m_t, m_prog.error))
            return;
        // A collation the layer lacks refuses the batch before any of it runs.
        m_prog.error = collationRefusal(m_t);
        if (!m_prog.error.empty())
            return;
        Node& root = m_prog.root;
        root.kind = Node::Block;
        // skipSemicolons is false at the end of the batch, which ends the loop normally. Top-level
        // statements need no separator, because statementEnd finds their boundaries.
        while (skipSemicolons() && m_prog.error.empty()) {
            Node n;
            if (!statement(n))
                return;
            root.children.push_back(std::move(n));
        }
    }

private:
    // Only the first message is kept. A specific inner message therefore survives the generic
    // near() that enclosing methods report while unwinding.
    bool fail(const std::string& why)
    {
        if (m_prog.error.empty())
            m_prog.error = why;
        return false;
    }
    // An index at or past the last token reports the end of the batch rather than reading out of
    // range.
    bool near(size_t k) { return fail("Incorrect syntax near '" + (k < m_t.size() ? m_t[k].text : std::string("end of batch")) + "'."); }

    // False at the end of the batch.
    bool skipSemicolons()
    {
        while (m_i < m_t.size() && isPunct(m_t[m_i], ";"))
            ++m_i;
        return m_i < m_t.size();
    }

    // Slices the original source from the start of token a to the end of token b-1, so spacing and
    // comments between them are kept. For example, "x + 1" at offsets 0–1, 2–3 and 4–5 gives
    // substr(0, 5).
    std::string text(size_t a, size_t b) const
    {
        if (a >= b)
            return std::string();
        return m_src.substr(m_t[a].begin, m_t[b - 1].end - m_t[a].begin);
    }

    // The token after WITH must not be punctuation. That rules out a table hint such as WITH
    // (NOLOCK), while "WITH c AS (" and "WITH c (a) AS" both count. k must be a valid index.
    bool isCte(size_t k) const
    {
        return isWord(m_t[k], "WITH") && k + 2 < m_t.size() && m_t[k + 1].type != Tok::Punct &&
               (isWord(m_t[k + 2], "AS") || isPunct(m_t[k + 2], "("));
    }

    // The first token after the statement starting at `start`.
    size_t statementEnd(size_t start) const
    {
        // Tokens inside parentheses never end a statement. A ')' closing a parenthesis opened
        // before `start` ends it, and so does END or ELSE outside any CASE; these are the block's
        // END and the IF's ELSE.
        const Token& first = m_t[start];
        const bool ddl = first.kw == KW_CREATE || first.kw == KW_ALTER;
        int depth = 0, caseDepth = 0;
        bool sawSet = first.kw == KW_SET, sawSelect = first.kw == KW_SELECT, sawValues = false;
        for (size_t k = start + 1; k < m_t.size(); ++k) {
            const Token& x = m_t[k];
            if (isPunct(x, "("))
                ++depth;
            else if (isPunct(x, ")"))
                --depth;
            if (depth > 0)
                continue;
            if (depth < 0 || isPunct(x, ";"))
                return k;
            if (x.type != Tok::Word)
                continue;
            if (x.kw == KW_CASE) {
                ++caseDepth;
                continue;
            }
            if (x.kw == KW_END || x.kw == KW_ELSE) {
                if (caseDepth == 0)
                    return k;
                if (x.kw == KW_END)
                    --caseDepth;
                continue;
            }
            if (x.kw == KW_VALUES)
                sawValues = true;
            const Token& prev = m_t[k - 1];
            bool boundary = false;
            // A SELECT continues the statement after a set operator or FOR. It also continues when
            // it is the first SELECT of an INSERT or WITH and no VALUES came before. In "INSERT
            // INTO t SELECT a FROM u SELECT 1" the first SELECT continues and the second starts a
            // new statement.
            if (x.kw == KW_SELECT) {
                const bool continues = prev.kw == KW_UNION || prev.kw == KW_ALL || prev.kw == KW_EXCEPT ||
                                       prev.kw == KW_INTERSECT || prev.kw == KW_FOR ||
                                       ((first.kw == KW_INSERT || first.kw == KW_WITH) && !sawSelect && !sawValues);
                boundary = !continues;
                sawSelect = true;
            } else if (x.kw == KW_SET) {
                // An UPDATE's first SET is its own, and in DDL "ON DELETE SET NULL" stays inside
                // the statement. sawSet starts true for a SET statement, so a second SET begins a
                // new one.
                boundary = !(first.kw == KW_UPDATE && !sawSet) && !(ddl && (prev.kw == KW_DELETE || prev.kw == KW_UPDATE));
                sawSet = true;
            } else if (x.kw == KW_INSERT || x.kw == KW_UPDATE || x.kw == KW_DELETE) {
                // These words continue the statement in several places: after ON in DDL (ON DELETE
                // CASCADE), after FOR, AFTER or INSTEAD (trigger events), and in a WITH statement
                // before any depth-0 SELECT. In that last case, the CTE's parenthesized body was
                // skipped, so the DML that uses the CTE stays one statement.
                boundary = !(ddl && prev.kw == KW_ON) && prev.kw != KW_FOR && prev.kw != KW_AFTER &&
                           prev.kw != KW_INSTEAD && !(first.kw == KW_WITH && !sawSelect);
            } else if (x.kw == KW_WITH) {
                boundary = isCte(k);
            } else {
                boundary = startsStatement(x);
            }
            if (boundary)
                return k;
        }
        return m_t.size();
    }

    // The first token after an IF's condition.
    size_t conditionEnd(size_t start) const
    {
        // The condition ends at the first depth-0 statement word, semicolon or CTE. In "IF @x > 0
        // SELECT 1" it stops at SELECT, while a SELECT inside EXISTS (...) is protected by the
        // parentheses.
        int depth = 0;
        for (size_t k = start; k < m_t.size(); ++k) {
            const Token& x = m_t[k];
            if (isPunct(x, "("))
                ++depth;
            else if (isPunct(x, ")"))
                --depth;
            else if (depth == 0 && (startsStatement(x) || isPunct(x, ";") || (x.kw == KW_WITH && isCte(k))))
                return k;
        }
        return m_t.size();
    }

    // Wraps a single statement so that an If's branches are always Blocks.
    static void asBlock(Node& n)
    {
        if (n.kind == Node::Block)
            return;
        Node block;
        block.kind = Node::Block;
        block.children.push_back(std::move(n));
        n = std::move(block);
    }

    // BEGIN, IF and DECLARE move m_i themselves. Every other statement is bounded by statementEnd
    // first, and m_i is set past it before the statement is classified.
    bool statement(Node& out)
    {
        const size_t start = m_i;
        const Token& x = m_t[start];
        if (isWord(x, "BEGIN"))
            return block(out);
        if (isWord(x, "IF"))
            return ifElse(out);
        if (x.kw == KW_ELSE || x.kw == KW_END)
            return near(start);
        if (x.kw == KW_DECLARE)
            return declare(out);
        if (isWord(x, "WHILE") || x.kw == KW_EXEC || x.kw == KW_EXECUTE)
            return fail("'" + x.text + "' is not supported in a batch here.");
        const size_t end = statementEnd(start);
        m_i = end;
        if (isWord(x, "RETURN")) {
            out.kind = Node::Return;
            return true;
        }
        if (isWord(x, "PRINT")) {
            out.kind = Node::Option;
            return true;
        }
        if (x.kw == KW_SET)
            return set(out, start, end);
        if (x.kw == KW_SELECT)
            return select(out, start, end);
        // A statement led by WITH or '(' is a Query unless an INSERT, UPDATE or DELETE token
        // appears anywhere in its range.
        if (x.kw == KW_WITH || isPunct(x, "(")) {
            out.kind = Node::Query;
            for (size_t k = start; k < end; ++k)
                if (m_t[k].kw == KW_INSERT || m_t[k].kw == KW_UPDATE || m_t[k].kw == KW_DELETE)
                    out.kind = Node::Dml;
            return plain(out, start, end);
        }
        if (x.kw == KW_INSERT || x.kw == KW_UPDATE || x.kw == KW_DELETE || x.kw == KW_TRUNCATE ||
            x.kw == KW_CREATE || x.kw == KW_DROP || x.kw == KW_ALTER || isWord(x, "MERGE")) {
            out.kind = Node::Dml;
            // Skips INTO, then walks a qualified name to its last part. "INSERT INTO dbo.T (a)"
            // moves k from dbo to T, giving the target "T".
            if (x.kw == KW_INSERT) {
                size_t k = start + 1;
                if (k < end && m_t[k].kw == KW_INTO)
                    ++k;
                // The last name of a qualified one (dbo.X, history.X).
                while (k + 2 < end && isPunct(m_t[k + 1], "."))
                    k += 2;
                if (k < end)
                    out.target = m_t[k].text;
            }
            return plain(out, start, end);
        }
        // Any other leading token, such as a bare name, is a syntax error.
        return near(start);
    }

    // Sets the program-wide flags, so `writes` and `yieldsRows` reflect every statement at any
    // depth.
    bool plain(Node& out, size_t start, size_t end)
    {
        out.sql = text(start, end);
        if (out.kind == Node::Dml)
            m_prog.writes = true;
        if (out.kind == Node::Query)
            m_prog.yieldsRows = true;
        return true;
    }

    bool block(Node& out)
    {
        // `begin` is kept only for the error message when the batch ends before the block's END.
        const size_t begin = m_i++;
        out.kind = Node::Block;
        for (;;) {
            if (!skipSemicolons())
                return fail("BEGIN without END near '" + m_t[begin].text + "'.");
            if (m_t[m_i].kw == KW_END) {
                ++m_i;
                return true;
            }
            Node n;
            if (!statement(n))
                return false;
            out.children.push_back(std::move(n));
        }
    }

    bool ifElse(Node& out)
    {
        // An empty condition, or one that runs to the end of the batch with no statement after it,
        // is a syntax error.
        const size_t condStart = ++m_i;
        const size_t condEnd = conditionEnd(condStart);
        if (condEnd == condStart || condEnd >= m_t.size())
            return near(condEnd);
        out.kind = Node::If;
        out.sql = text(condStart, condEnd);
        m_i = condEnd;
        Node then;
        if (!skipSemicolons() || !statement(then))
            return m_prog.error.empty() ? near(m_i) : false;
        asBlock(then);
        out.children.push_back(std::move(then));
        // The then-branch stopped before ELSE, since statementEnd treats ELSE as a boundary, so
        // ELSE can be checked for here.
        if (skipSemicolons() && m_t[m_i].kw == KW_ELSE) {
            ++m_i;
            Node otherwise;
            if (!skipSemicolons() || !statement(otherwise))
                return m_prog.error.empty() ? near(m_i) : false;
            asBlock(otherwise);
            out.children.push_back(std::move(otherwise));
        }
        return true;
    }

    bool declare(Node& out)
    {
        // Reads comma-separated variables. In "DECLARE @n varchar(20) = 'a', @i int" the names are
        // @n and @i, the lengths 20 and not-given, and the exprs "'a'" and "".
        const size_t start = m_i;
        const size_t end = statementEnd(start);
        out.kind = Node::Declare;
        size_t k = start + 1;
        while (k < end) {
            if (m_t[k].type != Tok::Variable || m_t[k].text.rfind("@@", 0) == 0)
                return near(k);
            const std::string name = m_t[k++].text;
            if (k < end && m_t[k].kw == KW_AS)
                ++k;
            if (k >= end || m_t[k].type != Tok::Word)
                return near(k);
            const std::string type = m_t[k++].text;
            // -2 means no length was written and -1 means MAX; varTypeOf maps these to the
            // declared defaults.
            long long length = -2; // not given
            if (k < end && isPunct(m_t[k], "(")) {
                const size_t close = matchParen(m_t, k);
                if (close == std::string::npos || close >= end)
                    return near(k);
                if (m_t[k + 1].kw == KW_MAX)
                    length = -1;
                else if (m_t[k + 1].type == Tok::Number)
                    length = std::stoll(m_t[k + 1].text);
                k = close + 1;
            }
            VarType vt = varTypeOf(type, length);
            if (strcasecmp(type.c_str(), "TABLE") == 0 || strcasecmp(type.c_str(), "CURSOR") == 0)
                return fail("DECLARE of a " + type + " is not supported in a batch here.");
            std::string expr;
            if (k < end && isPunct(m_t[k], "=")) {
                const size_t e = ++k;
                int depth = 0;
                // The initial value runs to the next depth-0 comma, so commas inside function
                // calls stay in the expression.
                while (k < end && !(depth == 0 && isPunct(m_t[k], ","))) {
                    depth += isPunct(m_t[k], "(") ? 1 : isPunct(m_t[k], ")") ? -1 : 0;
                    ++k;
                }
                expr = text(e, k);
            }
            out.names.push_back(name);
            out.types.push_back(vt);
            out.exprs.push_back(expr);
            if (k < end && isPunct(m_t[k], ","))
                ++k;
            else if (k < end)
                return near(k);
        }
        m_i = end;
        // A DECLARE with no variables is a syntax error at its first token.
        return !out.names.empty() || near(start);
    }

    bool set(Node& out, size_t start, size_t end)
    {
        const size_t k = start + 1;
        // Without a variable after SET, the statement is a session option and has no effect here.
        if (k >= end || m_t[k].type != Tok::Variable) {
            out.kind = Node::Option; // SET NOCOUNT ON, SET TRANSACTION ISOLATION LEVEL ...
            return true;
        }
        out.kind = Node::Set;
        out.names.push_back(m_t[k].text);
        if (k + 1 < end && isPunct(m_t[k + 1], "=")) {
            out.sql = text(k + 2, end);
        } else if (k + 2 < end && m_t[k + 1].type == Tok::Punct && isPunct(m_t[k + 2], "=") &&
                   std::string("+-*/").find(m_t[k + 1].text) != std::string::npos) {
            // Compound assignment becomes plain arithmetic on the old value: "SET @x += 2" gives
            // "@x + (2)".
            out.sql = m_t[k].text + " " + m_t[k + 1].text + " (" + text(k + 3, end) + ")";
        } else {
            return near(k + 1);
        }
        // An assignment with nothing after the '=' is an error at the statement's end.
        return !out.sql.empty() || near(end);
    }

    bool select(Node& out, size_t start, size_t end)
    {
        // Skips DISTINCT or ALL, then TOP with its count or parenthesized expression and optional
        // PERCENT, to reach the first select item.
        size_t k = start + 1;
        if (k < end && (m_t[k].kw == KW_DISTINCT || m_t[k].kw == KW_ALL))
            ++k;
        if (k < end && m_t[k].kw == KW_TOP) {
            ++k;
            if (k < end && isPunct(m_t[k], "(")) {
                const size_t close = matchParen(m_t, k);
                k = close == std::string::npos ? end : close + 1;
            } else if (k < end) {
                ++k;
            }
            if (k < end && m_t[k].kw == KW_PERCENT)
                ++k;
        }
        // The statement is an assignment only if its first item is "@v =" with a local variable. A
        // @@ global makes it an ordinary query.
        const bool assigns = k + 1 < end && m_t[k].type == Tok::Variable && m_t[k].text.rfind("@@", 0) != 0 &&
                             isPunct(m_t[k + 1], "=");
        if (!assigns) {
            out.kind = Node::Query;
            return plain(out, start, end);
        }
        out.kind = Node::SelectAssign;
        const size_t firstItem = k;
        std::string items;
        int depth = 0;
        size_t item = k;
        // Items end at a depth-0 comma, at FROM, WHERE, GROUP or ORDER, or at the end, and each
        // must be "@v = expr". "SELECT @a = x, @b = y FROM t" gives names [@a, @b] and sql "SELECT
        // x, y FROM t".
        for (; k <= end; ++k) {
            const bool last = k == end || (depth == 0 && (m_t[k].kw == KW_FROM || m_t[k].kw == KW_WHERE ||
                                                          m_t[k].kw == KW_GROUP || m_t[k].kw == KW_ORDER));
            if (last || (depth == 0 && isPunct(m_t[k], ","))) {
                if (item + 2 > k || m_t[item].type != Tok::Variable || !isPunct(m_t[item + 1], "="))
                    return fail("A SELECT statement that assigns a value to a variable must not be combined with "
                                "data-retrieval operations.");
                out.names.push_back(m_t[item].text);
                items += (items.empty() ? "" : ", ") + text(item + 2, k);
                item = k + 1;
                if (last)
                    break;
                continue;
            }
            depth += isPunct(m_t[k], "(") ? 1 : isPunct(m_t[k], ")") ? -1 : 0;
        }
        out.sql = text(start, firstItem) + " " + items + (k < end ? " " + text(k, end) : std::string());
        return true;
    }

    // Held by reference, so the source string must outlive the Parser; parseProgram keeps both
    // within one expression.
    const std::string& m_src;
    Program& m_prog;
    std::vector<Token> m_t;
    size_t m_i = 0;
};

} // namespace

// A missing length (-2) gives char and varchar one character, and sysname is fixed at 128. Any
// name not listed stays Other with length -1.
VarType varTypeOf(const std::string& name, long long length)
{
    auto is = [&](const char* w) { return strcasecmp(name.c_str(), w) == 0; };
    VarType t;
    if (is("int") || is("integer") || is("bigint") || is("smallint") || is("tinyint") || is("bit")) {
        t.kind = VarType::Integer;
    } else if (is("float") || is("real") || is("decimal") || is("numeric") || is("money") || is("smallmoney")) {
        t.kind = VarType::Real;
    } else if (is("char") || is("nchar")) {
        t.kind = VarType::FixedText;
        t.length = length == -2 ? 1 : length;
    } else if (is("varchar") || is("nvarchar") || is("varbinary")) {
        t.kind = VarType::VarText;
        t.length = length == -2 ? 1 : length; // a declared varchar without a length holds one character
    } else if (is("text") || is("ntext") || is("xml") || is("sysname") || is("uniqueidentifier")) {
        t.kind = VarType::VarText;
        t.length = is("sysname") ? 128 : -1;
    } else if (is("datetime") || is("datetime2") || is("smalldatetime") || is("date") || is("time")) {
        t.kind = VarType::Datetime;
    }
    return t;
}

uint64_t newProgramId()
{
    // Starts at 1 and counts up. Relaxed ordering is enough because only distinct values are
    // needed, not ordering against other memory.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Program> parseProgram(const std::string& batch)
{
    // Failures are returned in prog->error rather than thrown, so callers must check it before
    // running the program.
    auto prog = std::make_shared<Program>();
    Parser(batch, *prog).run();
    return prog;
}

} // namespace kmdb::tsql
