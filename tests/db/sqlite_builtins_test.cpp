// SQLite's own lower(), upper() and LIKE stay SQLite's on the layer's
// connections: T-SQL's UPPER, LOWER and LIKE call the layer's functions by
// names of their own. So an index, view or trigger a host builds on SQLite's
// functions holds the same whichever program writes the row, and SQLite
// texts the layer runs as they are get what any other program gets.
#include "support/DbFixture.h"
#include "AdaptedRows.h"
#include "ChildProcess.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {
namespace sqlite_builtins {

using Rows = std::vector<std::string>;

class SqliteBuiltins : public DbTest {};

// What a program without the extension makes of sql on the file: "" or
// SQLite's message.
std::string plainExec(const std::string& folder, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    char* msg = nullptr;
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = "open";
    } else {
        sqlite3_busy_timeout(db, 60000);
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK)
            error = msg ? msg : "exec";
    }
    sqlite3_free(msg);
    sqlite3_close(db);
    return error;
}

// A host's index on lower(name): each program's rows are found and deleted
// by the other, and the file stays sound.
TEST_F(SqliteBuiltins, AHostsIndexOnLowerIsWrittenAlikeByTheLayerAndAPlainProgram)
{
    exec("CREATE TABLE HostLower (id INTEGER PRIMARY KEY, name TEXT);"
         "CREATE INDEX HostLowerName ON HostLower(lower(name))");
    ASSERT_EQ("", plainExec(m_folder, "INSERT INTO HostLower VALUES (1, 'Émile')"));
    exec("INSERT INTO HostLower VALUES (2, 'Ödön'), (3, 'ÅSA')");
    EXPECT_EQ(Rows{"3"}, nativeRows("SELECT id FROM HostLower INDEXED BY HostLowerName WHERE lower(name) = 'Åsa'"));
    EXPECT_EQ("", plainExec(m_folder, "DELETE FROM HostLower WHERE id = 2"));
    std::string error;
    EXPECT_EQ(0, kmdb::executeNative("DELETE FROM HostLower WHERE id = 1", &error)) << error;
    EXPECT_EQ("ok", integrity(m_folder));
    EXPECT_EQ(Rows{"3"}, nativeRows("SELECT id FROM HostLower"));
}

// SQLite's functions map A-Z only and its LIKE folds A-Z only; T-SQL's map
// and fold every letter, as the collation does.
TEST_F(SqliteBuiltins, SqliteTextsGetSqlitesFunctionsTsqlTextsTheLayers)
{
    EXPECT_EQ(Rows{"éMILE|ÖdÖn|0|1"},
              nativeRows("SELECT upper('émile'), lower('ÖDÖN'), 'é' LIKE 'É', 'abc' LIKE 'A_C'"));
    EXPECT_EQ(Rows{"ÉMILE|ödön|1|1"}, adaptedRows("SELECT UPPER('émile'), lower('ÖDÖN'), CASE WHEN 'é' LIKE 'É' THEN "
                                                 "1 ELSE 0 END, CASE WHEN 'abc' LIKE 'A_C' THEN 1 ELSE 0 END"));
    // A host's view on them answers alike whoever reads it.
    exec("CREATE VIEW HostView AS SELECT upper('é') AS u, 'Ä' LIKE 'ä' AS l");
    EXPECT_EQ(Rows{"é|0"}, nativeRows("SELECT u, l FROM HostView"));
    EXPECT_EQ(Rows{"é|0"}, adaptedRows("SELECT u, l FROM HostView"));
    EXPECT_EQ(Rows{"É"}, adaptedRows("SELECT UPPER(u) FROM HostView"));
}

} // namespace sqlite_builtins
} // namespace
