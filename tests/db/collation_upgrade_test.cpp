// A file made before the text collation (text columns COLLATE NOCASE, some
// plain TEXT, indexes in the order of the layer's NOCASE of then) is
// converted once when the layer first opens it: its indexes agree with the
// new order and a lookup finds a row under any case; opening it again is a
// read. The host's own objects keep their definitions, and every index of a
// table whose texts compare otherwise now is built again, the host's too. A
// conversion that cannot finish leaves the file as it was.
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"
#include "Db/KMDBSchema.h"

#include <sqlite3.h>

#include <string>

namespace {

// The layer's NOCASE before the text collation: A-Z folded, trailing
// blanks ignored, other bytes compared as they are.
int earlierNoCase(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    for (int i = 0; i < n1 && i < n2; ++i) {
        const int x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
        const int y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
        if (x != y)
            return x - y;
    }
    return n1 - n2;
}

// The layer's own tables as the earlier layout made them.
const char* const kEarlierLayerTables =
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE KMDBProcedure (name TEXT PRIMARY KEY COLLATE NOCASE, params TEXT NOT NULL DEFAULT '',"
    " body TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'tsql', number INTEGER);"
    "CREATE TABLE KMGlobalParam (name TEXT PRIMARY KEY COLLATE NOCASE, value TEXT);"
    "CREATE TABLE kmdb_catalog (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL);"
    "INSERT INTO kmdb_catalog VALUES (1, 0);"
    "CREATE TRIGGER kmdb_catalog_insert AFTER INSERT ON KMDBProcedure"
    " BEGIN UPDATE kmdb_catalog SET version = version + 1; END;"
    "CREATE TRIGGER kmdb_catalog_update AFTER UPDATE ON KMDBProcedure"
    " BEGIN UPDATE kmdb_catalog SET version = version + 1; END;"
    "CREATE TRIGGER kmdb_catalog_delete AFTER DELETE ON KMDBProcedure"
    " BEGIN UPDATE kmdb_catalog SET version = version + 1; END;"
    "CREATE INDEX ix_KMDBProcedure_number ON KMDBProcedure (number);"
    "CREATE TABLE APP_AdvancedSetting (entityType INTEGER NOT NULL, entityId INTEGER NOT NULL,"
    " category TEXT COLLATE NOCASE NOT NULL, name TEXT COLLATE NOCASE NOT NULL, value TEXT,"
    " UNIQUE (entityType, entityId, category, name));"
    "CREATE INDEX ix_APP_AdvancedSetting_value ON APP_AdvancedSetting (value);";

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

// One value read on a plain connection (no collation needed), or the error.
std::string plainValue(const std::string& folder, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string out = "error";
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// The first column of every row, joined by ",", on a connection that has
// the collation (as another program with the extension), or the error.
std::string collatedRows(const std::string& folder, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string out;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE)
            out = std::string("error: ") + sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

class CollationUpgrade : public ::testing::Test {
protected:
    void TearDown() override
    {
        kmdb::closeDatabase();
        removeFolder(m_folder);
    }

    // The file as the earlier layer left it: its tables, the families'
    // (NOCASE where the text collation is now) and rows written in that
    // layer's order, then `more`.
    void makeEarlierFile(const std::string& more = "")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((m_folder + "/main.db").c_str(), &db,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
        sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, earlierNoCase);
        const std::string families = replaced(kmdb::schemaDdl(), "TSQL_CI_AS", "NOCASE");
        const std::string rows =
            "INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'job_1'), (2, 'job0'), (3, 'éclair'), (4, 'Zeta'),"
            " (5, 'pad  '), (6, 'Émile');"
            "INSERT INTO APP_AdvancedSetting VALUES (1, 1, 'c', 'n', 'Gold'), (1, 2, 'c', 'n', 'silver');"
            "INSERT INTO KMGlobalParam VALUES ('Mode', 'Fast');";
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK,
                  sqlite3_exec(db, (kEarlierLayerTables + families + rows + more).c_str(), nullptr, nullptr, &error))
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    int open(int writerTimeoutMs = 5000)
    {
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = writerTimeoutMs;
        return kmdb::openDatabase(options);
    }

    // The item a table object finds by name.
    static int itemNamed(const char* name)
    {
        KMTestItem t(nullptr);
        t.setWhere("name = '%s'", name);
        const int rc = getOneRow(&t, false, -1, 0);
        return rc == 0 ? t.getDataPtr()->itemKey : -rc;
    }

    std::string m_folder = makeTempFolder();
};

TEST_F(CollationUpgrade, AnEarlierFileIsConvertedOnceWhenFirstOpened)
{
    makeEarlierFile();
    ASSERT_EQ(0, open()) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ("ok", integrity(m_folder));
    EXPECT_EQ("0", plainValue(m_folder, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%NOCASE%'"));
    // lookups through the indexes of text columns, under any case
    for (const auto& [name, key] : std::vector<std::pair<const char*, int>>{
             {"JOB_1", 1}, {"Job0", 2}, {"ÉCLAIR", 3}, {"zeta", 4}, {"PAD", 5}, {"émile", 6}})
        EXPECT_EQ(key, itemNamed(name)) << name;
    EXPECT_EQ((std::vector<std::string>{"éclair", "Émile", "job_1", "job0", "pad  ", "Zeta"}),
              adaptedRows("SELECT name FROM KMTestItem WHERE name > 'a' ORDER BY name"));
    // a column the earlier layout left plain TEXT, and the layer's own
    EXPECT_EQ((std::vector<std::string>{"1"}),
              adaptedRows("SELECT entityId FROM APP_AdvancedSetting WHERE value = 'GOLD'"));
    EXPECT_EQ((std::vector<std::string>{"Fast"}),
              adaptedRows("SELECT value FROM KMGlobalParam WHERE value IN ('fast')"));
    std::string error;
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ("ok", integrity(m_folder));
    const std::string version = plainValue(m_folder, "PRAGMA schema_version");

    // Opened again beside another program's write transaction, the layer
    // writes nothing: a write would wait for it and fail.
    kmdb::closeDatabase();
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((m_folder + "/main.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    EXPECT_EQ(0, open(300));
    EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(6, itemNamed("ÉMILE"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(version, plainValue(m_folder, "PRAGMA schema_version"));
}

TEST_F(CollationUpgrade, AConversionThatCannotFinishLeavesTheFileAsItWas)
{
    // Two keys the new comparison makes one.
    makeEarlierFile("INSERT INTO KMGlobalParam VALUES ('café', '1'), ('CAFÉ', '2');");
    const std::string version = plainValue(m_folder, "PRAGMA schema_version");
    const int rc = open();
    EXPECT_NE(0, rc);
    EXPECT_NE(std::string::npos, DBtable::getErrorStr(rc).find("TSQL_CI_AS")) << DBtable::getErrorStr(rc);
    EXPECT_EQ(version, plainValue(m_folder, "PRAGMA schema_version"));
    EXPECT_NE("0", plainValue(m_folder, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%'"));
}

TEST_F(CollationUpgrade, TablesMovedInFromAnEarlierHistoryFileGetTheCollation)
{
    sqlite3* old = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((m_folder + "/history.db").c_str(), &old,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(old,
                                      "PRAGMA journal_mode = WAL;"
                                      "CREATE TABLE KMNoteHistory (jobId INTEGER, note TEXT COLLATE NOCASE);"
                                      "INSERT INTO KMNoteHistory VALUES (1, 'Émile'), (2, 'ÉMILE  ');",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(old);
    ASSERT_EQ(0, open());
    EXPECT_EQ("CREATE TABLE KMNoteHistory (jobId INTEGER, note TEXT COLLATE TSQL_CI_AS)",
              plainValue(m_folder, "SELECT sql FROM sqlite_master WHERE name = 'KMNoteHistory'"));
    EXPECT_EQ((std::vector<std::string>{"1"}), adaptedRows("SELECT COUNT(DISTINCT note) FROM KMNoteHistory"));
}

TEST_F(CollationUpgrade, OnlyTheLayersObjectsAreConvertedAndEveryIndexAgreesWithItsRows)
{
    // The host's own table, SQLite's NOCASE: two names only a fold of every
    // letter makes one, and texts the earlier NOCASE ordered otherwise ('ab '
    // was 'ab' to it). The host's indexes on the layer's tables: a partial
    // one over a column the conversion gives the collation, and one of an
    // expression over non-ASCII names. The same names again in a table
    // that names NOCASE as a string.
    makeEarlierFile("CREATE TABLE HostNames (k TEXT COLLATE NOCASE UNIQUE);"
                    "INSERT INTO HostNames VALUES ('Émile'), ('émile'), ('ab '), ('ab' || char(1)), ('ab!'),"
                    " ('AB' || char(31)), ('abc');"
                    "CREATE TABLE HostQuotedNames (k TEXT COLLATE 'NoCase' UNIQUE);"
                    "INSERT INTO HostQuotedNames SELECT k FROM HostNames;"
                    "INSERT INTO APP_AdvancedSetting VALUES (1, 3, 'c', 'n', 'GOLD');"
                    "CREATE INDEX HostGold ON APP_AdvancedSetting (entityId) WHERE value = 'Gold';"
                    "CREATE INDEX HostLowerName ON KMTestItem (lower(name));");
    ASSERT_EQ(0, open()) << DBtable::getErrorStr(102);
    EXPECT_EQ("ok", integrity(m_folder));
    EXPECT_EQ("CREATE TABLE HostNames (k TEXT COLLATE NOCASE UNIQUE)",
              plainValue(m_folder, "SELECT sql FROM sqlite_master WHERE name = 'HostNames'"));
    EXPECT_EQ("CREATE INDEX HostGold ON APP_AdvancedSetting (entityId) WHERE value = 'Gold'",
              plainValue(m_folder, "SELECT sql FROM sqlite_master WHERE name = 'HostGold'"));
    // Each lookup through its index and by a scan of the table.
    const struct {
        const char *select, *table, *index, *where, *rows;
    } lookups[] = {
        {"entityId", "APP_AdvancedSetting", "HostGold", "value = 'Gold' ORDER BY entityId", "1,3"},
        {"COUNT(*)", "APP_AdvancedSetting", "sqlite_autoindex_APP_AdvancedSetting_1", "category = 'C' AND name = 'N'",
         "3"},
        {"k", "HostNames", "sqlite_autoindex_HostNames_1", "k = 'ÉMILE'", "Émile"},
        {"k", "HostNames", "sqlite_autoindex_HostNames_1", "k = 'AB '", "ab "},
        {"hex(k)", "HostNames", "sqlite_autoindex_HostNames_1", "k > 'AB' AND k < 'abd' ORDER BY k",
         "6162" "01,4142" "1F,616220,616221,616263"},
        {"hex(k)", "HostQuotedNames", "sqlite_autoindex_HostQuotedNames_1", "k > 'AB' AND k < 'abd' ORDER BY k",
         "6162" "01,4142" "1F,616220,616221,616263"},
        {"itemKey", "KMTestItem", "HostLowerName", "lower(name) = lower('ÉMILE')", "6"},
    };
    for (const auto& l : lookups)
        for (const std::string& how : {std::string(" INDEXED BY ") + l.index, std::string(" NOT INDEXED")}) {
            const std::string sql = std::string("SELECT ") + l.select + " FROM " + l.table + how + " WHERE " + l.where;
            EXPECT_EQ(l.rows, collatedRows(m_folder, sql)) << sql;
        }
}
