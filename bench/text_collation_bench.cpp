// What the text collation costs against SQLite's NOCASE: 200,000 rows of
// names in one column, sorted (ORDER BY), grouped (GROUP BY) and indexed
// (CREATE INDEX), on a plain in-memory connection with the collation
// registered. Non-ASCII names (accented Latin, some Cyrillic and Greek),
// which ICU compares, and plain ASCII ones, which the collation's table of
// weights compares. NOCASE folds A-Z only, so it answers other groups for
// the non-ASCII rows: the figures are of the work, not of equal answers.
#include "platform/db/TextCollation.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 200000;
constexpr int kNames = 50000; // each name in about four rows, in mixed case
constexpr int kRounds = 3;

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Names of two to four syllables; nonAscii puts an accented or non-Latin
// syllable in most of them.
std::vector<std::string> makeNames(bool nonAscii)
{
    static const char* const plain[] = {"ka", "lo", "mi", "ne", "ru", "sta", "ber", "tor", "vin", "del",
                                        "an", "el", "or", "qui", "zen", "pa", "fe", "go", "hu", "ja"};
    static const char* const other[] = {"é", "ü", "ø", "ß", "ñ", "å", "ç", "œ", "ž", "ł",
                                        "ÉL", "Ää", "ÖR", "дом", "Мир", "λόγ", "Ψυ", "ê", "ï", "ő"};
    std::mt19937 random(7);
    std::vector<std::string> names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        std::string name;
        const int syllables = 2 + static_cast<int>(random() % 3);
        for (int s = 0; s < syllables; ++s) {
            const bool odd = nonAscii && random() % 3 == 0;
            name += odd ? other[random() % 20] : plain[random() % 20];
        }
        name += std::to_string(i % 97);
        names.push_back(std::move(name));
    }
    return names;
}

// The name with its ASCII letters' case changed at random: the same text to
// either collation.
std::string mixedCase(const std::string& name, std::mt19937& random)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'a' && c <= 'z' && random() % 2)
            c = static_cast<char>(c - 32);
    return out;
}

double timed(sqlite3* db, const std::string& sql)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, sql.c_str());
    int rc;
    long long rows = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ++rows;
    check(rc, db, sql.c_str());
    sqlite3_finalize(stmt);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void measure(const char* what, bool nonAscii)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(":memory:", &db), db, "open");
    check(kmdb::registerTextCollation(db), db, "the collation");
    check(sqlite3_exec(db,
                       "CREATE TABLE ci (id INTEGER PRIMARY KEY, name TEXT COLLATE TSQL_CI_AS);"
                       "CREATE TABLE nc (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE);",
                       nullptr, nullptr, nullptr),
          db, "tables");
    const std::vector<std::string> names = makeNames(nonAscii);
    std::mt19937 random(11);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* ci = nullptr;
    sqlite3_stmt* nc = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ci (name) VALUES (?1)", -1, &ci, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO nc (name) VALUES (?1)", -1, &nc, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const std::string name = mixedCase(names[random() % names.size()], random);
        for (sqlite3_stmt* s : {ci, nc}) {
            sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(s), db, "insert");
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(ci);
    sqlite3_finalize(nc);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");

    std::printf("%s, %d rows (ms, median of %d; TSQL_CI_AS, NOCASE, ratio)\n", what, kRows, kRounds);
    struct Step {
        const char* name;
        const char* sql; // %s: the table
        const char* undo;
    } steps[] = {
        {"ORDER BY", "SELECT name FROM %s ORDER BY name", nullptr},
        {"GROUP BY", "SELECT name, COUNT(*) FROM %s GROUP BY name", nullptr},
        {"CREATE INDEX", "CREATE INDEX %s_name ON %s (name)", "DROP INDEX %s_name"},
    };
    for (const Step& step : steps) {
        std::vector<double> times[2];
        for (int round = 0; round < kRounds; ++round)
            for (int t = 0; t < 2; ++t) {
                const char* table = t == 0 ? "ci" : "nc";
                char sql[160];
                std::snprintf(sql, sizeof sql, step.sql, table, table);
                times[t].push_back(timed(db, sql));
                if (step.undo) {
                    std::snprintf(sql, sizeof sql, step.undo, table);
                    timed(db, sql);
                }
            }
        const double a = median(times[0]), b = median(times[1]);
        std::printf("  %-14s %9.1f %9.1f %6.2f\n", step.name, a, b, a / b);
    }
    sqlite3_close(db);
}

} // namespace

int main()
{
    measure("non-ASCII names", true);
    measure("plain ASCII names", false);
    return 0;
}
