// The database's own functions that batches call: times and time zones, id
// lists as rows, localized failure reasons, and XML values.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

class DbFunctions : public DbTest {};

TEST_F(DbFunctions, ScalarFunctionsAnswerAsTheirCallersExpect)
{
    // Client 5 is stored 300 minutes behind UTC. The third case reads that offset back and
    // converts a local 10:00 to 15:00 UTC, while client 6 has no row and answers 0.
    exec("INSERT INTO APP_ClientTimeZone (clientId, utcOffsetMinutes) VALUES (5, -300)");
    // Each case's expected text joins a row's fields with '|' and rows with ';'. SplitIDs turns
    // '12,13,,x,14,' into 12, 13 and 14, dropping the empty and non-numeric pieces, and gives no
    // rows for ''. An XML path that matches nothing yields NULL.
    const struct {
        const char* batch;
        const char* rows;
    } cases[] = {
        {"SELECT 0, dbo.GetDateTime(0), 0", "0|1970-01-01 00:00:00.000|0"},
        {"SELECT 0, dbo.GetDateTime(1709251198), dbo.getUnixTime('2024-02-29 23:59:58')",
         "0|2024-02-29 23:59:58.000|1709251198"},
        {"SELECT dbo.getClientTimezone(5), dbo.LocalToUTCTime('2024-01-01 10:00:00', dbo.getClientTimezone(5)), "
         "dbo.getClientTimezone(6)",
         "-300|2024-01-01 15:00:00.000|0"},
        {"SELECT 1, NULL, ISNULL(dbo.getUnixTime('not a date'), -1)", "1|NULL|-1"},
        {"SELECT 0, 'x', _ID FROM dbo.SplitIDs('12,13,,x,14,') ORDER BY _ID", "0|x|12;0|x|13;0|x|14"},
        {"SELECT COUNT(*), 'none', 0 FROM dbo.SplitIDs('')", "0|none|0"},
        {"SELECT 0, 'xml', CONVERT(XML, CONVERT(VARCHAR(max), '<a><b id=\"7\"/><b id=\"8\"/></a>')).value('(a/b/@id)[2]', 'INTEGER')",
         "0|xml|8"},
        {"SELECT 0, 'xml', ISNULL(CONVERT(XML, '<a/>').value('(a/c/@id)[1]', 'INTEGER'), 0)", "0|xml|0"},
        {"SELECT 0, 'cast', CAST('<j><m id=\"4\"/></j>' AS XML).value('(j/m/@id)[1]', 'int')", "0|cast|4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        std::string rows;
        // On failure, the statement's error text is printed beside the code.
        EXPECT_EQ(0, runBatch(c.batch, rows)) << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(c.rows, rows);
    }
}

TEST_F(DbFunctions, FailureReasonListsRenderInTheLocale)
{
    // Message 12 carries two parameters, which fill %1 and %2 in position order. Message 13 has
    // none.
    exec("INSERT INTO JMFailureReasonMsg (id, messageId, jobId, zorbitId) VALUES (12, 700, 5, 2), (13, 701, 5, 2)");
    exec("INSERT INTO JMFailureReasonMsgParam (msgId, position, data) VALUES (12, 1, '5'), (12, 2, 'c1')");
    // Message 700 has text for locale 1033, which wins over its locale-0 text. Message 701 exists
    // only for locale 0, so 'Waiting' comes from the fallback.
    exec("INSERT INTO MessageCatalog (localeId, messageId, messageText) VALUES (1033, 700, 'Job %1 failed on %2'),"
         " (0, 700, 'default'), (0, 701, 'Waiting')");
    std::string rows;
    ASSERT_EQ(0, runBatch("SELECT 0, dbo.JMGetLocalizedMessageAndIDFunc(1033, '12,13,'), 0", rows));
    // Each entry renders as 'messageId: text', and entries are joined by '; '.
    EXPECT_EQ("0|700: Job 5 failed on c1; 701: Waiting|0", rows);
    ASSERT_EQ(0, runBatch("SELECT 0, dbo.JMGetLocalizedMessageAndIDFunc(1033, ''), 0", rows));
    EXPECT_EQ("0||0", rows);
    // No JMFailureReasonMsg row has id 99, so the list renders empty rather than failing.
    ASSERT_EQ(0, runBatch("SELECT 0, dbo.JMGetLocalizedMessageAndIDFunc(1033, '99,'), 0", rows));
    EXPECT_EQ("0||0", rows) << "a message that is gone is left out";
}
