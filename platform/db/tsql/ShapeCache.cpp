#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Lexer.h"
#include "platform/db/tsql/Rewrite.h"

#include <cctype>
#include <unordered_map>

namespace kmdb {

using namespace tsql;

namespace {

// The shape of a text: its literals replaced by a marker, their values pulled
// out. Texts of one shape adapt alike, so the adapted SQL is kept per shape and
// a text that repeats with other values is only scanned, not re-adapted.
// False when the text has something the scan does not follow.
bool scanShape(const std::string& s, std::string& shape, std::vector<SqlLiteral>& literals)
{
    shape.clear();
    literals.clear();
    shape.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    auto wordChar = [](unsigned char c) { return isWordChar(c) || c == '@'; };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const bool afterWord = i > 0 && wordChar(static_cast<unsigned char>(s[i - 1]));
        if (c == '\'' || ((c == 'N' || c == 'n') && !afterWord && i + 1 < n && s[i + 1] == '\'')) {
            size_t j = c == '\'' ? i + 1 : i + 2;
            SqlLiteral lit;
            lit.kind = SqlLiteral::Text;
            for (;;) {
                if (j >= n)
                    return false;
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        lit.text += '\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                lit.text += s[j++];
            }
            shape += '\x01';
            literals.push_back(std::move(lit));
            i = j;
        } else if (std::isdigit(c) && !afterWord) {
            size_t j = i;
            while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                ++j;
            if (j < n && (wordChar(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                return false; // exponents, hex, odd forms: leave to the full pass
            SqlLiteral lit;
            if (!parseNumber(s.substr(i, j - i), lit))
                return false;
            shape += '\x02';
            literals.push_back(std::move(lit));
            i = j;
        } else if (c == '[' || c == '"' || c == '-' || c == '/' || c == 1 || c == 2) {
            // Quoted names and comments may hold anything; a minus is fine
            // unless it starts a comment.
            if (c == '-' && !(i + 1 < n && s[i + 1] == '-')) {
                shape += '-';
                ++i;
                continue;
            }
            if (c == '/' && !(i + 1 < n && s[i + 1] == '*')) {
                shape += '/';
                ++i;
                continue;
            }
            return false;
        } else {
            shape += static_cast<char>(c);
            ++i;
        }
    }
    return true;
}

struct ShapeEntry {
    std::string sql;
    std::vector<std::string> variables;
};

constexpr size_t kShapeCacheSize = 2048;
thread_local std::unordered_map<std::string, ShapeEntry> t_shapes;

bool sameLiterals(const std::vector<SqlLiteral>& a, const std::vector<SqlLiteral>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].i != b[i].i || a[i].text != b[i].text)
            return false;
        if (a[i].kind == SqlLiteral::Real && !(a[i].d == b[i].d))
            return false;
    }
    return true;
}

} // namespace

AdaptedSql adaptTSql(const std::string& text, const AdaptOptions& options)
{
    if (!options.parameterize || options.orBalanceThreshold != AdaptOptions().orBalanceThreshold)
        return adaptFully(text, options);
    std::string key;
    std::vector<SqlLiteral> literals;
    if (!scanShape(text, key, literals) || literals.size() > kMaxParameters)
        return adaptFully(text, options);
    key += '\x03';
    key += std::to_string(options.firstParameter);
    auto it = t_shapes.find(key);
    if (it != t_shapes.end()) {
        AdaptedSql hit;
        hit.sql = it->second.sql;
        hit.variables = it->second.variables;
        hit.literals = std::move(literals);
        return hit;
    }
    AdaptedSql full = adaptFully(text, options);
    // Kept only when every literal became a parameter, in the text's order:
    // then another text of this shape differs only in the values.
    if (full.error.empty() && sameLiterals(full.literals, literals)) {
        if (t_shapes.size() >= kShapeCacheSize)
            t_shapes.clear();
        t_shapes.emplace(std::move(key), ShapeEntry{full.sql, full.variables});
    }
    return full;
}

} // namespace kmdb
