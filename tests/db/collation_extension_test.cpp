// Another program on the layer's file: plain SQLite cannot use or write the
// index of a text column ("no such collation sequence") rather than do so
// in another order; with the kmdb_collation extension loaded it checks the
// file, looks rows up as the layer does, writes rows the layer finds and
// keeps the layer's counts as it writes, and calls the layer's UPPER, LOWER
// and LIKE by their own names (SQLite's stay SQLite's).
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "ChildProcess.h"
#include "KeptCountsSupport.h"
#include "LayerHelpers.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// The rows a statement yields on db, "a|b" each, or the error's text.
std::vector<std::string> rowsOn(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char* v = sqlite3_column_text(stmt, c);
            row += (c ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
        }
        rows.push_back(row);
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE)
        rows = {std::string("error: ") + sqlite3_errmsg(db)};
    sqlite3_finalize(stmt);
    return rows;
}

const std::vector<std::string> kRefused = {"error: no such collation sequence: TSQL_CI_AS"};

// db with the extension loaded; false when it failed to load.
bool loadExtension(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_load_extension(db, JM_COLLATION_EXTENSION, nullptr, &error);
    EXPECT_EQ(SQLITE_OK, rc) << (error ? error : "");
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

} // namespace

class CollationExtension : public DbTest {};

TEST_F(CollationExtension, WithoutItTextIndexesAreRefusedWithItTheyAgreeWithTheLayer)
{
    int key = 0;
    for (const char* name : {"CAFÉ", "job_1", "job0", "éclair", "Zeta", "pad  "})
        ASSERT_EQ(0, insertItem(++key, name));
    const std::string byName = "SELECT name FROM KMTestItem WHERE name > 'a' ORDER BY name";
    const std::vector<std::string> layerOrder = adaptedRows(byName);
    kmdb::closeDatabase();

    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
    // Plain SQLite reads the rows from the table, but neither looks them up
    // by text, nor reads a text index (a count SQLite takes from one), nor
    // checks the indexes, nor writes.
    EXPECT_EQ(6u, rowsOn(db, "SELECT * FROM KMTestItem").size());
    EXPECT_EQ(kRefused, rowsOn(db, "SELECT itemKey FROM KMTestItem WHERE name = 'café'"));
    EXPECT_EQ(kRefused, rowsOn(db, "SELECT COUNT(*) FROM KMTestItem"));
    EXPECT_EQ(kRefused, rowsOn(db, "PRAGMA integrity_check"));
    EXPECT_EQ(kRefused, rowsOn(db, "INSERT INTO KMTestItem (itemKey, name) VALUES (7, 'Émile')"));

    // Loaded, the extension gives it the layer's collation.
    ASSERT_TRUE(loadExtension(db));
    EXPECT_EQ((std::vector<std::string>{"ok"}), rowsOn(db, "PRAGMA integrity_check"));
    EXPECT_EQ((std::vector<std::string>{"1"}), rowsOn(db, "SELECT itemKey FROM KMTestItem WHERE name = 'café'"));
    EXPECT_EQ((std::vector<std::string>{"6"}), rowsOn(db, "SELECT itemKey FROM KMTestItem WHERE name = 'PAD'"));
    EXPECT_EQ(layerOrder, rowsOn(db, byName));
    EXPECT_TRUE(rowsOn(db, "INSERT INTO KMTestItem (itemKey, name) VALUES (7, 'Émile')").empty());
    sqlite3_close(db);

    // What it wrote, the layer finds; the file stays sound.
    kmdb::DatabaseOptions options;
    options.folder = m_folder;
    ASSERT_EQ(0, kmdb::openDatabase(options));
    EXPECT_EQ((std::vector<std::string>{"7"}), adaptedRows("SELECT itemKey FROM KMTestItem WHERE name = 'ÉMILE'"));
    EXPECT_EQ("ok", integrity(m_folder));
}

using kept_counts::layerCount;

class CollationExtensionBeside : public kept_counts::KeptCountsTest {};

// Beside the layer holding the file open: the row a REPLACE removes fires
// its delete trigger there too (recursive triggers), so the layer's counts by
// state stay true without a reopening. The layer's UPPER, LOWER and LIKE are
// there by their own names; SQLite's upper(), lower() and LIKE stay its own.
TEST_F(CollationExtensionBeside, ItWritesAsTheLayerDoesAndCallsTheLayersTextFunctionsByTheirNames)
{
    const char* const kInState1 = "zorbitId = 2 AND state = 1";
    ASSERT_EQ(2, layerCount("JMJobInfo", kInState1));
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
    sqlite3_busy_timeout(db, 60000);
    ASSERT_TRUE(loadExtension(db));
    // Job 11 moves out of state 1.
    EXPECT_TRUE(rowsOn(db, "INSERT OR REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (11, 2, 4, 3)")
                    .empty());
    EXPECT_EQ(1, plainCount("JMJobInfo", kInState1));
    EXPECT_EQ(1, layerCount("JMJobInfo", kInState1));
    EXPECT_EQ("", stray());

    EXPECT_EQ((std::vector<std::string>{"1|1|1|0|0"}),
              rowsOn(db, "SELECT tsql_like('\xEF\xBC\xA1" "bc', 'abc'), tsql_like('cafe\xCC\x81', 'CAF_'), "
                         "tsql_like('a%b', 'a!%_', '!'), tsql_like('Émile', 'e%'), 'é' LIKE 'É'"));
    EXPECT_EQ((std::vector<std::string>{"ÉMILE|éMILE|ödön|ÖdÖn"}),
              rowsOn(db, "SELECT tsql_upper('émile'), upper('émile'), tsql_lower('ÖDÖN'), lower('ÖDÖN')"));
    sqlite3_close(db);
}
