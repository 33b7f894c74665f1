#include "KMDBSchemaStamp.h"

#include "Db/KMDBFamily.h"
#include "platform/db/ServiceQuery.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_set>

namespace kmdb {

namespace {

std::string lowerCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Text split at sep.
std::vector<std::string> pieces(const std::string& text, char sep)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(sep, at), text.size());
        out.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return out;
}

// What installSchema would leave behind, as one number kept in the file's
// user_version: the texts it runs, the extra columns, the definitions of its
// objects as the file has them, and how many of its procedure rows and job
// id counter rows there are (a dropped index or a removed procedure changes
// it). 0 is a file never installed.
int schemaStamp(const std::string& texts, std::vector<std::string> definitions, long long procedures,
                long long counters)
{
    uint32_t h = 2166136261u;
    auto mix = [&h](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(data)[i]) * 16777619u;
    };
    // Lines in order, not as given: processes of other programs register
    // the same families and procedures in another order.
    std::vector<std::string> lines = pieces(texts, '\n');
    for (const FamilyInfo& f : families())
        if (f.extraColumns)
            lines.emplace_back(std::string(f.objectName) + ":" + f.extraColumns);
    std::sort(lines.begin(), lines.end());
    std::sort(definitions.begin(), definitions.end());
    for (const std::vector<std::string>* part : {&lines, &definitions})
        for (const std::string& line : *part)
            mix(line.c_str(), line.size() + 1);
    for (long long n : {procedures, counters})
        mix(&n, sizeof n);
    return h == 0 ? 1 : static_cast<int>(h);
}

} // namespace

int readStamps(const SchemaMade& made, int* present, int* kept)
{
    // Every object's definition and every procedure's name, kept to the
    // layer's own below. Their sum is a read of one row; the job id
    // counter's row is the one row the schema seeds.
    static const std::string sql =
        "SELECT (SELECT group_concat(lower(name) || char(31) || type || char(31) || IFNULL(sql, ''), char(30))"
        " FROM main.sqlite_master), (SELECT group_concat(lower(name), char(30)) FROM main.KMDBProcedure),"
        " (SELECT COUNT(*) FROM main.TM_JobIdCounter), (SELECT user_version FROM pragma_user_version)";
    const std::unordered_set<std::string> objects(made.objects.begin(), made.objects.end());
    std::unordered_set<std::string> procedures;
    for (const std::string& name : made.procedures)
        procedures.insert(lowerCase(name));
    return serviceRead("sqlite_master", sql, {}, [&](const ServiceRow& row) {
        std::vector<std::string> definitions;
        for (std::string& d : pieces(row.text(0), '\x1e'))
            if (objects.count(d.substr(0, d.find('\x1f'))))
                definitions.push_back(std::move(d));
        long long ours = 0;
        for (const std::string& name : pieces(row.text(1), '\x1e'))
            ours += procedures.count(name);
        *present = schemaStamp(made.texts, std::move(definitions), ours, row.integer(2));
        *kept = static_cast<int>(row.integer(3));
    });
}

} // namespace kmdb
