#include "platform/db/LayerObjects.h"

#include "platform/db/tsql/Lexer.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace kmdb {

namespace {

// Set while static objects are made, read at openings: constant-initialised,
// so a setter that runs first still finds it.
std::atomic<std::string (*)()> g_schemaDdl{nullptr};

} // namespace

std::vector<std::string> objectsNamed(const std::string& ddl)
{
    std::vector<tsql::Token> t;
    std::string error;
    std::vector<std::string> names;
    // The schema's texts run as SQLite's, so read with its comments.
    if (!tsql::tokenize(ddl, t, error, tsql::Comments::Flat))
        return names; // the schema's own texts always tokenize
    auto is = [&t](size_t i, const char* word) {
        return i < t.size() && tsql::isWord(t[i], word);
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kw != tsql::KW_CREATE && t[i].kw != tsql::KW_DROP)
            continue;
        size_t j = i + 1;
        while (is(j, "unique") || is(j, "temp") || is(j, "temporary"))
            ++j;
        if (!is(j, "table") && !is(j, "index") && !is(j, "trigger") && !is(j, "view"))
            continue;
        if (is(++j, "if"))
            j += is(j + 1, "not") ? 3 : 2;
        if (j + 1 < t.size() && tsql::isPunct(t[j + 1], "."))
            j += 2; // main.name
        if (j < t.size() && (t[j].type == tsql::Tok::Word || t[j].type == tsql::Tok::QuotedIdent)) {
            std::string name = t[j].text;
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void setSchemaDdlSource(std::string (*ddl)()) { g_schemaDdl.store(ddl); }

bool schemaDdlGiven(std::string* ddl)
{
    std::string (*source)() = g_schemaDdl.load();
    if (!source)
        return false;
    *ddl = source();
    return true;
}

} // namespace kmdb
