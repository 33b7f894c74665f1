// The file keeps the version of the order its text indexes were built in
// (ICU's collator and the layer's own rules). An opening that finds another
// version, or none, builds every index of the collation's tables again once,
// the host's partial ones too, and says so in the log; opening again reads
// only. Keys the new order makes one fail the opening and leave the file as
// it was.
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "platform/db/WriterLock.h"
#include "platform/db/TextCollationUpgrade.h"
#include "platform/db/TextCollation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace collation_version {

// The order of another version: the texts' bytes, backwards. Case and
// accents count, and the order is another than ICU's.
int otherOrder(void*, int n1, const void* p1, int n2, const void* p2)
{
    const int c = std::memcmp(p1, p2, static_cast<size_t>(n1 < n2 ? n1 : n2));
    return c ? -c : n2 - n1;
}

// The layer's text functions of another version: UPPER and LOWER that map
// nothing, a LIKE that every text matches.
void sameText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, argv[0]);
}
void everyText(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, 1);
}

// A connection of the current version, or of another: otherOrder and the
// functions above in the layer's place.
void currentVersion(sqlite3* db)
{
    kmdb::registerTextCollation(db);
}
void otherVersion(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_collation(db, kmdb::kTextCollation, SQLITE_UTF8, nullptr, otherOrder);
    sqlite3_create_function(db, "tsql_upper", 1, flags, nullptr, sameText, nullptr, nullptr);
    sqlite3_create_function(db, "tsql_lower", 1, flags, nullptr, sameText, nullptr, nullptr);
    for (int arguments : {2, 3})
        sqlite3_create_function(db, "tsql_like", arguments, flags, nullptr, everyText, nullptr, nullptr);
}

// The first column of every row the statements give, joined by ",", or the
// error: on a connection that setUp made.
std::string rowsOn(const std::string& folder, const std::string& sql, void (*setUp)(sqlite3*))
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    setUp(db);
    std::string out;
    const char* rest = sql.c_str();
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK && *rest) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, rest, -1, &stmt, &rest);
        while (stmt && rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out += (out.empty() ? "" : ",") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
        sqlite3_finalize(stmt);
    }
    if (rc != SQLITE_OK)
        out = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return out;
}

// The same on a connection that has the collation, or another version's.
std::string rowsOf(const std::string& folder, const std::string& sql, bool inOtherOrder = false)
{
    return rowsOn(folder, sql, inOtherOrder ? otherVersion : currentVersion);
}

// The log lines about the collation's version.
std::vector<std::string> versionLines(const EvLogCapture& log)
{
    std::vector<std::string> lines;
    for (const std::string& text : log.texts())
        if (text.find(kmdb::kTextCollation) != std::string::npos)
            lines.push_back(text);
    return lines;
}

} // namespace collation_version

class CollationVersion : public DbTest {
protected:
    int open(int writerTimeoutMs = 5000)
    {
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = writerTimeoutMs;
        return kmdb::openDatabase(options);
    }
    std::string storedVersion() { return collation_version::rowsOf(m_folder, "SELECT version FROM kmdb_text_order"); }
};

TEST_F(CollationVersion, IndexesOfAnotherVersionAreBuiltAgainOnce)
{
    using namespace collation_version;
    const std::string now = kmdb::textCollationVersion();
    const std::string earlierRules = now.substr(0, now.rfind(", rules ")) + ", rules 0";
    const struct {
        const char* what;
        std::string keep, was; // the version kept, as the log names it
    } cases[] = {
        {"none kept (a file made before the version was)", "DROP TABLE IF EXISTS kmdb_text_order", "none"},
        {"another ICU", "UPDATE kmdb_text_order SET version = 'ICU collator 1.2.3.4, rules 1'",
         "ICU collator 1.2.3.4, rules 1"},
        {"the layer's earlier rules", "UPDATE kmdb_text_order SET version = '" + earlierRules + "'", earlierRules},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openFresh();
        kmdb::closeDatabase();
        // Rows and indexes in the other version's order: the family's index
        // of names, and the host's partial one.
        ASSERT_EQ("", rowsOf(m_folder,
                             "INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'Zeta'), (2, 'alpha'), (3, 'Émile'),"
                             " (4, 'beta'), (5, 'ALPHA'), (6, 'émile');"
                             "CREATE INDEX HostAlpha ON KMTestItem (itemKey) WHERE name = 'alpha';"
                             "REINDEX " + std::string(kmdb::kTextCollation) + ";" + c.keep,
                             true));
        ASSERT_NE("ok", integrity(m_folder));

        EvLogCapture log;
        ASSERT_EQ(0, open()) << DBtable::getErrorStr(DB_STATEMENT);
        const std::vector<std::string> lines = versionLines(log);
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("[" + c.was + "]")) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find("[" + now + "]")) << lines[0];
        EXPECT_EQ("ok", integrity(m_folder));
        EXPECT_EQ(now, storedVersion());
        // Each lookup through its index and by a scan of the table.
        const struct {
            const char *select, *index, *where, *rows;
        } lookups[] = {
            {"itemKey", "HostAlpha", "name = 'alpha' ORDER BY itemKey", "2,5"},
            {"itemKey", "ix_KMTestItem_1", "name = 'ÉMILE' ORDER BY itemKey", "3,6"},
            {"name", "ix_KMTestItem_1", "name > 'a' ORDER BY name, itemKey", "alpha,ALPHA,beta,Émile,émile,Zeta"},
        };
        for (const auto& l : lookups)
            for (const std::string& how : {std::string(" INDEXED BY ") + l.index, std::string(" NOT INDEXED")}) {
                const std::string sql =
                    std::string("SELECT ") + l.select + " FROM KMTestItem" + how + " WHERE " + l.where;
                EXPECT_EQ(l.rows, rowsOf(m_folder, sql)) << sql;
            }

        // Opened again and installed beside another program's write
        // transaction: a write would wait for it and fail.
        std::string error;
        ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
        kmdb::closeDatabase();
        sqlite3* other = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((m_folder + "/main.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        log.clear();
        EXPECT_EQ(0, open(300)) << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
        EXPECT_TRUE(versionLines(log).empty());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
}

// SQLite takes the collation's name in any spelling of a name or a string,
// in any case, with comments between the words, from a column or from an
// index alone (its key, its WHERE, its expression, a generated column its
// key reads): each of these indexes is built again as one that names it as
// a bare word.
TEST_F(CollationVersion, IndexesOfTheCollationHoweverADefinitionNamesItAreBuiltAgain)
{
    using namespace collation_version;
    const struct {
        const char *column, *index, *where;
        bool lookedUp = true; // the index serves the lookup
    } cases[] = {
        {"s TEXT COLLATE 'TSQL_CI_AS'", "(s)", "s = 'a'"},
        {"s TEXT COLLATE \"TSQL_CI_AS\"", "(s)", "s = 'a'"},
        {"s TEXT COLLATE [tsql_ci_as]", "(s)", "s = 'a'"},
        {"s TEXT COLLATE /* the layer's */ `Tsql_Ci_As`", "(s)", "s = 'a'"},
        {"s TEXT COLLATE -- the layer's\n 'tsql_ci_as'", "(s)", "s = 'a'"},
        // A column of bytes, and the collation named by its index only.
        {"s TEXT", "(s COLLATE 'TSQL_CI_AS')", "s = 'a' COLLATE TSQL_CI_AS"},
        {"s TEXT", "(k) WHERE s = 'a' COLLATE 'TSQL_CI_AS'", "s = 'a' COLLATE TSQL_CI_AS"},
        {"s TEXT", "((s COLLATE 'TSQL_CI_AS') = 'a')", "(s COLLATE TSQL_CI_AS) = 'a'", false},
        {"s TEXT, g AS (s = 'a' COLLATE 'TSQL_CI_AS')", "(g)", "g = 1"},
    };
    kmdb::closeDatabase();
    // Each table's rows and index in the other version's order: 'a' is not
    // 'A' there.
    std::string make = "UPDATE kmdb_text_order SET version = 'ICU collator 1.2.3.4, rules 1';";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string table = "HostSpelling" + std::to_string(i);
        make += "CREATE TABLE " + table + " (k INTEGER, " + cases[i].column + ");"
                "CREATE INDEX " + table + "_s ON " + table + " " + cases[i].index + ";"
                "INSERT INTO " + table + " VALUES (1, 'b'), (2, 'A'), (3, 'É'), (4, 'a'), (5, 'B'), (6, 'e');";
    }
    ASSERT_EQ("", rowsOf(m_folder, make, true));
    ASSERT_NE("ok", integrity(m_folder));

    ASSERT_EQ(0, open()) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ("ok", integrity(m_folder));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string table = "HostSpelling" + std::to_string(i);
        for (const std::string& how : {" INDEXED BY " + table + "_s", std::string(" NOT INDEXED")}) {
            const std::string sql = "SELECT k FROM " + table + how + " WHERE " + cases[i].where + " ORDER BY k";
            if (cases[i].lookedUp || how == " NOT INDEXED") {
                EXPECT_EQ("2,4", rowsOf(m_folder, sql)) << sql;
            }
        }
    }
}

// tsql_upper, tsql_lower and tsql_like answer by the collator, so an index
// that calls one, in its key, its WHERE or a generated column its key
// reads, is in its version's order though its table has no collated
// column: each is built again, however the call is spelled. The table's
// indexes that call none stay as they were: SQLite's own upper() and
// lower() mapped nothing on the connection that built them, and an index
// of theirs built again would agree with its rows.
TEST_F(CollationVersion, IndexesThatCallTheCollatorsFunctionsAreBuiltAgainAndNoOthers)
{
    using namespace collation_version;
    const struct {
        const char *index, *where;
        bool built;
    } cases[] = {
        {"(tsql_upper(s))", "tsql_upper(s) = 'A'", true},
        {"(\"TSQL_LOWER\"(s))", "tsql_lower(s) = 'a'", true},
        {"(k) WHERE tsql_like(s, 'a%')", "tsql_like(s, 'a%')", true},
        {"(k) WHERE [Tsql_Like] /* a call */ (s, 'a%', '!')", "tsql_like(s, 'a%', '!')", true},
        {"(u)", "u = 'A'", true},
        {"(upper(s))", "upper(s) = 'A'", false},
        {"(lower(s) /* tsql_lower(s) */) WHERE s <> 'tsql_like(s, ''a%'')'",
         "lower(s) = 'a' AND s <> 'tsql_like(s, ''a%'')'", false},
    };
    kmdb::closeDatabase();
    std::string make = "UPDATE kmdb_text_order SET version = 'ICU collator 1.2.3.4, rules 1';"
                       "CREATE TABLE HostCalls (k INTEGER, s TEXT, u TEXT AS (tsql_upper(s)));"
                       "INSERT INTO HostCalls VALUES (1, 'b'), (2, 'A'), (3, 'É'), (4, 'a'), (5, 'B'), (6, 'e');";
    for (size_t i = 0; i < std::size(cases); ++i)
        make += "CREATE INDEX HostCalls_" + std::to_string(i) + " ON HostCalls " + cases[i].index + ";";
    ASSERT_EQ("", rowsOn(m_folder, make, [](sqlite3* db) {
                  otherVersion(db);
                  sqlite3_create_function(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sameText,
                                          nullptr, nullptr);
                  sqlite3_create_function(db, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sameText,
                                          nullptr, nullptr);
              }));

    ASSERT_EQ(0, open()) << DBtable::getErrorStr(DB_STATEMENT);
    const std::string problems = rowsOf(m_folder, "PRAGMA integrity_check") + ",";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string index = "HostCalls_" + std::to_string(i);
        SCOPED_TRACE(cases[i].index);
        EXPECT_EQ(cases[i].built, problems.find("index " + index + ",") == std::string::npos) << problems;
        const std::string select = "SELECT k FROM HostCalls";
        const std::string where = std::string(" WHERE ") + cases[i].where + " ORDER BY k";
        const std::string scanned = rowsOf(m_folder, select + " NOT INDEXED" + where);
        EXPECT_EQ("2,4", scanned);
        EXPECT_EQ(cases[i].built, scanned == rowsOf(m_folder, select + " INDEXED BY " + index + where));
    }
}

// The adapter writes T-SQL's LIKE and UPPER as the layer's functions: a
// host's index of them, on a table whose varchar column has no collation,
// is built again too.
TEST_F(CollationVersion, IndexesTheAdapterMakesOfLikeAndUpperAreBuiltAgain)
{
    using namespace collation_version;
    for (const char* sql : {"CREATE TABLE HostAdapted (id int, v varchar(20))",
                            "INSERT INTO HostAdapted VALUES (1, 'b'), (2, 'A'), (3, 'É'), (4, 'a'), (5, 'B'), (6, 'e')",
                            "CREATE INDEX HostAdapted_like ON HostAdapted (id) WHERE v LIKE 'a%'",
                            "CREATE INDEX HostAdapted_upper ON HostAdapted (UPPER(v))"}) {
        std::string error;
        ASSERT_TRUE(adaptedRows(sql, &error).empty()) << sql << ": " << error;
    }
    kmdb::closeDatabase();
    ASSERT_EQ("", rowsOf(m_folder,
                         "REINDEX HostAdapted; UPDATE kmdb_text_order SET version = 'ICU collator 1.2.3.4, rules 1'",
                         true));
    ASSERT_NE("ok", integrity(m_folder));

    ASSERT_EQ(0, open()) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ("ok", integrity(m_folder));
    const struct {
        const char *index, *where;
    } lookups[] = {
        {"HostAdapted_like", "tsql_like(v, 'a%')"},
        {"HostAdapted_upper", "tsql_upper(v) = 'A'"},
    };
    for (const auto& l : lookups)
        for (const std::string& how : {std::string(" INDEXED BY ") + l.index, std::string(" NOT INDEXED")}) {
            const std::string sql = "SELECT id FROM HostAdapted" + how + " WHERE " + l.where + " ORDER BY id";
            EXPECT_EQ("2,4", rowsOf(m_folder, sql)) << sql;
        }
}

TEST_F(CollationVersion, KeysTheNewOrderMakesOneFailTheOpeningAndLeaveTheFileAsItWas)
{
    using namespace collation_version;
    kmdb::closeDatabase();
    // No version kept: the table that keeps it is made in the transaction
    // that fails, and goes with it.
    ASSERT_EQ("", rowsOf(m_folder,
                         "INSERT INTO KMGlobalParam VALUES ('Gold', '1'), ('GOLD', '2');"
                         "REINDEX " + std::string(kmdb::kTextCollation) + ";"
                         "DROP TABLE IF EXISTS kmdb_text_order",
                         true));
    const std::string schema = rowsOf(m_folder, "PRAGMA schema_version");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const int rc = open();
        EXPECT_EQ(DB_DUP_PRIMARY, rc);
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(rc).find(kmdb::kTextCollation)) << DBtable::getErrorStr(rc);
        EXPECT_EQ("0", rowsOf(m_folder, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'kmdb_text_order'"));
        EXPECT_EQ(schema, rowsOf(m_folder, "PRAGMA schema_version"));
        // Every index still in the other order, both rows in it.
        EXPECT_EQ("ok", rowsOf(m_folder, "PRAGMA integrity_check", true));
        EXPECT_EQ("Gold,GOLD", rowsOf(m_folder, "SELECT name FROM KMGlobalParam NOT INDEXED WHERE value IN ('1', '2')"
                                                " ORDER BY value"));
    }
}

// Two processes open a file of another version at once: the one that waited
// for the writer lock reads the version again behind it, finds the indexes
// built and builds nothing.
TEST_F(CollationVersion, AnOpeningThatWaitedFindsTheIndexesBuiltBeforeIt)
{
    using namespace collation_version;
    kmdb::closeDatabase();
    ASSERT_EQ("", rowsOf(m_folder, "DROP TABLE kmdb_text_order"));
    Child holder = spawnChild({"lockfile", m_folder});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ("locked", holder.readLine());
    int rc = -1;
    std::vector<std::string> lines;
    std::thread opening([&] {
        EvLogCapture log;
        rc = open(60000);
        lines = versionLines(log);
    });
    const bool waits = eventually([] {
        const std::vector<long> line = kmdb::writerLock().processesInLine();
        return std::find(line.begin(), line.end(), static_cast<long>(getpid())) != line.end();
    });
    // The other process's opening, done while this one waits.
    EXPECT_EQ("", rowsOf(m_folder, std::string(kmdb::kTextOrderTable) + "; INSERT INTO kmdb_text_order VALUES (1, '" +
                                       kmdb::textCollationVersion() + "')"));
    EXPECT_EQ(0, holder.wait());
    opening.join();
    ASSERT_TRUE(waits);
    EXPECT_EQ(0, rc) << DBtable::getErrorStr(rc);
    EXPECT_TRUE(lines.empty()) << lines.front();
}
