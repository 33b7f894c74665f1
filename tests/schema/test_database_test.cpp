// The tests' own database: each starts as a copy of one its program installed
// once, which must be what installing afresh makes.
#include "support/DbFixture.h"
#include "support/OtherProgram.h"

#include <string>

namespace test_database {

// What installing leaves in a file: every object's definition, the stamp,
// the procedure rows and the seeded rows.
std::string dump(const std::string& folder)
{
    sqlite3* db = nullptr;
    std::string out;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + folder;
    }
    const char* const reads[] = {
        "SELECT type, name, tbl_name, IFNULL(sql, '') FROM sqlite_master ORDER BY type, name",
        "PRAGMA user_version",
        "SELECT name, params, body, kind, IFNULL(number, '') FROM KMDBProcedure ORDER BY name",
        "SELECT * FROM TM_JobIdCounter",
    };
    for (const char* sql : reads) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            out += std::string("cannot read: ") + sqlite3_errmsg(db) + "\n";
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += '\x1f';
            }
            out += '\n';
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

} // namespace test_database

class TestDatabase : public DbTest {};

TEST_F(TestDatabase, IsWhatInstallingAfreshMakes)
{
    using namespace test_database;
    ASSERT_FALSE(installedTemplate().empty()) << "the tests install the schema afresh each time";
    const std::string copied = m_folder;
    kmdb::closeDatabase();

    const std::string fresh = makeTempFolder();
    kmdb::DatabaseOptions options;
    options.folder = fresh;
    ASSERT_EQ(0, kmdb::openDatabase(options));
    std::string error;
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    kmdb::closeDatabase();

    const std::string made = dump(fresh);
    removeFolder(fresh);
    EXPECT_NE(std::string::npos, made.find("JMJobStats"));
    EXPECT_EQ(made, dump(copied));
}
