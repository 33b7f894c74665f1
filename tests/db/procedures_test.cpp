// The procedure catalogue: native bodies, procedures called by number with an
// XML request, and a native body that writes as one unit.
#include "support/DbFixture.h"
#include "support/OtherProgram.h"
#include "LayerHelpers.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"

#include <sqlite3.h>

#include <string>
#include <thread>

namespace {

// Rows 1..@count, each with the text; @count < 0 writes an item and fails.
int nativeRows(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* count = call.input("count");
    const kmdb::SqlLiteral* text = call.input("@text");
    if (!count || !text)
        return DB_BAD_INPUT;
    if (count->i < 0) {
        const int rc = call.query("INSERT INTO KMTestItem (itemKey, name) VALUES (@k, 'native')", {{"@k", *count}});
        if (rc != DB_OK)
            return rc;
        kmdb::setLastError(DB_CONSTRAINT, "refused after writing");
        return DB_CONSTRAINT;
    }
    for (long long i = 1; i <= count->i; ++i) {
        kmdb::SqlLiteral id;
        id.i = i;
        call.rows.push_back({id, *text});
    }
    return DB_OK;
}

// An XML procedure: the response wraps the request and counts the items.
int nativeXml(kmdb::NativeCall& call)
{
    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT COUNT(*) FROM KMTestItem", {}, &rows);
    if (rc != DB_OK)
        return rc;
    kmdb::SqlLiteral out;
    out.kind = kmdb::SqlLiteral::Text;
    out.text = "<Resp items=\"" + std::to_string(rows.at(0).at(0).i) + "\">" + call.input("request")->text + "</Resp>";
    call.rows.push_back({out});
    return DB_OK;
}

// The XML body answers to a number of its own: a real procedure's number
// would leave the call to whichever of the two the catalogue lists first.
const bool catalogued = kmdb::registerNativeProcedure("KMTestNative", "@count, @text", nativeRows, true) &&
                        kmdb::registerNativeProcedure("KMTestNativeXml", "@request", nativeXml, false, 0x7E570001);

} // namespace

class Procedures : public DbModeTest {};
INSTANTIATE_TEST_SUITE_P(Modes, Procedures, ::testing::Values(1, 0), modeName);

TEST_P(Procedures, ANativeBodyYieldsItsRows)
{
    ASSERT_TRUE(catalogued);
    KMTestNative p(nullptr);
    p.setValues(3, "it's");
    int state = 0, rows = 0;
    while (getNextRow(&p, &state, -1, 0) == 0) {
        ++rows;
        EXPECT_EQ(rows, p.getDataPtr()->o_id);
        EXPECT_STREQ("it's", p.getDataPtr()->o_text);
    }
    EXPECT_EQ(3, rows);
    EXPECT_EQ(0, p.closeCursor());
}

TEST_P(Procedures, AWritingNativeBodyIsOneUnit)
{
    KMTestNative p(nullptr);
    p.setValues(-7, "x");
    EXPECT_EQ(DB_CONSTRAINT, getOneRow(&p, false, -1, 0));
    EXPECT_EQ(0, countItems("itemKey = -7")) << "its write went with it";
}

TEST_P(Procedures, ProceduresAnswerByNumber)
{
    ASSERT_EQ(0, insertItem(1, "n"));
    App_ExecuteSP sp;
    std::string response;
    ASSERT_EQ(0, sp.executeStoredProcedure(0x7E570001, "<Req a='1'/>", response, nullptr)) << sp.getErrorString();
    EXPECT_EQ("<Resp items=\"1\"><Req a='1'/></Resp>", response);

    // A T-SQL body answers the same way: its text result is the response.
    exec("INSERT INTO KMDBProcedure (name, params, body, number) VALUES ('KMTestXmlBody', '@request',"
         " 'SELECT ''<R>'' || @request || ''</R>''', 77)");
    ASSERT_EQ(0, sp.executeGetStoredProcedure(77, "x'y", response, nullptr)) << sp.getErrorString();
    EXPECT_EQ("<R>x'y</R>", response);

    response = "unchanged";
    EXPECT_NE(0, sp.executeStoredProcedure(12345, "<Req/>", response, nullptr));
    EXPECT_NE(std::string::npos, sp.getErrorString().find("12345"));
    EXPECT_EQ("unchanged", response);
}

TEST_P(Procedures, TheCatalogueListsNativeBodies)
{
    JMGetRowCount c(nullptr);
    c.setValues("KMDBProcedure", "kind = 'native' AND name IN ('KMTestNative', 'KMTestNativeXml')");
    ASSERT_EQ(0, getOneRow(&c, false, -1, 0));
    EXPECT_EQ(2, c.getDataPtr()->rowCount);
}

// A body read once is kept until the catalogue changes: a change made on
// another connection, by another thread or by a plain SQLite connection of
// its own (another process, as it were), is seen by the next call, and so is
// the body's deletion.
TEST_P(Procedures, AKeptBodyGivesWayToTheCataloguesChanges)
{
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
         " 'SELECT @id, @big, ''first'', @ntext')");
    auto echo = [] {
        KMTestEcho p(nullptr);
        p.setValues(1, 2, "t", "n");
        const int rc = getOneRow(&p, false, -1, 0);
        return rc == 0 ? std::string(p.getDataPtr()->o_text) : "error " + std::to_string(rc);
    };
    EXPECT_EQ("first", echo());
    EXPECT_EQ("first", echo());
    std::thread([] {
        EXPECT_EQ(0, kmdb::executeNative("UPDATE KMDBProcedure SET body = 'SELECT @id, @big, ''second'', @ntext' "
                                         "WHERE name = 'KMTestEcho'"));
    }).join();
    EXPECT_EQ("second", echo());
    sqlite3* raw = nullptr;
    ASSERT_EQ(SQLITE_OK, openAsOtherProgram((m_folder + "/main.db").c_str(), &raw, SQLITE_OPEN_READWRITE));
    sqlite3_busy_timeout(raw, 5000);
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(raw,
                                      "UPDATE KMDBProcedure SET body = 'SELECT @id, @big, ''third'', @ntext' "
                                      "WHERE name = 'KMTestEcho'",
                                      nullptr, nullptr, nullptr));
    EXPECT_EQ("third", echo());
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(raw, "DELETE FROM KMDBProcedure WHERE name = 'KMTestEcho'", nullptr, nullptr,
                                      nullptr));
    sqlite3_close(raw);
    EXPECT_EQ("error " + std::to_string(DB_STATEMENT), echo());
}
