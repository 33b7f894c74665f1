// The failure-reason module: storing a message with its parameters, reading
// the texts of a list, deleting the messages a list names, copying messages
// for a second list, and lists rendered per locale in one call.
#include "support/JobOptionsSupport.h"
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMFailureReasonMsg.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include <cstring>
#include <set>
#include <thread>

namespace {

// Each test starts with a master row for job 7, the job that every store() writes against.
class FailureReasons : public LiveJobsTest {
protected:
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addMasterRow(7));
    }
    // Stores one message of type 3 with its arguments in order and fixed circumstances, and
    // returns the new message id or -1. If given, text receives the rendered message and tran
    // holds the writes.
    int store(int messageId, std::vector<std::string> arguments = {}, std::string* text = nullptr, DBtran* tran = nullptr)
    {
        EvMessageContainer m;
        m.SetMessageID(messageId, true);
        m.SetMessageType(3);
        for (const std::string& a : arguments)
            m << a.c_str();
        JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
        // Only the low 32 bits, 11, reach the clientVersion column, as the first test expects.
        kb.clientVersion = (5LL << 32) + 11;
        kb.opType = 4;
        kb.phaseNumber = 2;
        kb.Ovu = 33;
        return JMFailureReasonUtils::insertFailureReason(7, kb, &m, text, tran);
    }
};
DB_MODES(FailureReasons);

TEST_P(FailureReasons, AMessageIsStoredWithItsCircumstancesAndParameters)
{
    // 1100 characters, longer than a parameter's data may hold, so the stored row shows the cut.
    const std::string longText(1100, 'x');
    const int id = store(0x13000123, {"first", "it's 100%", longText});
    ASSERT_GT(id, 0);

    JMFailureReasonMsg msg(nullptr);
    msg.setWhere("id = %d", id);
    ASSERT_EQ(0, getOneRow(&msg, false, -1, 0));
    const JMFailureReasonMsg_t& r = *msg.getDataPtr();
    EXPECT_EQ(0x13000123, r.messageId);
    // paramNum counts the three arguments, and errorType is the message type 3 that store() sets.
    EXPECT_EQ(3, r.paramNum);
    EXPECT_EQ(3, r.errorType);
    EXPECT_EQ(kLocalZorbit, r.zorbitId);
    EXPECT_EQ(7, r.jobId);
    EXPECT_EQ(11, r.clientVersion);
    EXPECT_EQ(16, r.serverVersion);
    EXPECT_EQ(33, r.Ovu);
    EXPECT_EQ(4, r.opType);
    EXPECT_EQ(2, r.phaseNumber);
    EXPECT_STREQ(EvDebug::getClientName().substr(0, 510).c_str(), r.client);
    EXPECT_GT(r.failureReasonTime, 0);

    // Moved out of staging, with the catalogue id beside each.
    EXPECT_EQ(0, countRows("JMFailureReasonMsgParamTmp"));
    const std::string mine = "msgId = " + std::to_string(id) + " AND eventid = " + std::to_string(0x13000123);
    EXPECT_EQ(3, countRows("JMFailureReasonMsgParam", mine));
    // "it's 100%" has 9 characters; the stored size of 10 counts one more.
    EXPECT_EQ(1, countRows("JMFailureReasonMsgParam", mine + " AND position = 2 AND data = 'it''s 100%' AND size = 10"));
    // The 1100-character argument is cut to 1022 characters and stored with size 1023, the same
    // one-extra rule as above.
    EXPECT_EQ(1, countRows("JMFailureReasonMsgParam",
                           mine + " AND position = 3 AND size = 1023 AND LEN(data) = 1022 AND type = 11"));
}

TEST_P(FailureReasons, AMessageWithoutArgumentsOrWithoutIdIsHandled)
{
    const int id = store(0x13000001);
    ASSERT_GT(id, 0);
    EXPECT_EQ(1, countRows("JMFailureReasonMsg", "paramNum = 0"));

    EvLogCapture capture;
    // Message id 0 is refused and logged, and no row is written, so the count stays at the one
    // message stored before it.
    EXPECT_EQ(-1, store(0));
    EXPECT_TRUE(logged(capture, "JMFailureReasonUtils::insertFailureReason(), Failed to insert a database row in table "
                                "[JMFailureReasonMsg], Message Id is 0."));
    EXPECT_EQ(1, countRows("JMFailureReasonMsg"));
    // Null circumstances and null arguments also return -1.
    EXPECT_EQ(-1, JMFailureReasonUtils::insertFailureReason(7, nullptr, static_cast<ArgumentInfo*>(nullptr), nullptr,
                                                            nullptr));
}

TEST_P(FailureReasons, AFailureLeavesNothingBehindOrLeavesTheCallerToDecide)
{
    // With inserts into the staging table refused, storing the parameters fails.
    refuse("JMFailureReasonMsgParamTmp", "INSERT");
    EvLogCapture capture;
    EXPECT_EQ(-1, store(0x13000002, {"a"}));
    // 318767106 is 0x13000002 in decimal, the id passed to store.
    EXPECT_TRUE(loggedContaining(capture, "[JMFailureReasonMsgParamTmp] messageid=[318767106]"));
    // Without a caller's transaction the whole store is undone, message row included.
    EXPECT_EQ(0, countRows("JMFailureReasonMsg"));

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Inside the caller's transaction the failure still returns -1, but the message row stays
    // until the caller rolls back.
    EXPECT_EQ(-1, store(0x13000002, {"a"}, nullptr, &tran));
    EXPECT_TRUE(tran.isActive()) << "the caller's transaction is the caller's";
    EXPECT_EQ(1, countRows("JMFailureReasonMsg")) << "written in the caller's transaction";
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, countRows("JMFailureReasonMsg"));
}

TEST_P(FailureReasons, TextsComeFromTheCatalogueWithTheirParameters)
{
    exec("INSERT INTO MessageCatalog (localeId, messageId, messageText, errorCode) VALUES "
         "(0, 100, 'Client [%1] failed: %2 (%10)', '19:1'), (0, 101, '', ''), (3, 100, 'Kunde %1', '19:1')");
    std::string text = "before";
    // The existing text gets a newline and then the rendered message. %1 and %2 take the two
    // arguments, and %10 stays as written.
    const int a = store(100, {"c1", "it's"}, &text);
    ASSERT_GT(a, 0);
    EXPECT_EQ("before\nClient [c1] failed: it's (%10)", text);
    const int b = store(101);
    ASSERT_GT(b, 0);

    std::string texts, codes;
    const std::string list = std::to_string(a) + "," + std::to_string(b) + ",";
    // In locale 3, a uses 'Kunde %1'. b has no locale 3 text and falls back to its empty locale 0
    // text, which still adds a line. Its empty code adds nothing to codes.
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(7, 3, list.c_str(), texts, codes));
    EXPECT_EQ("Kunde c1\n", texts) << "an empty text still adds its line";
    EXPECT_EQ("19:1", codes);
    // Texts and codes are appended to, not cleared: a newline joins the new text and a blank joins
    // the new code. This overload takes a single id.
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(7, 0, a, texts, codes));
    EXPECT_EQ("Kunde c1\n\nClient [c1] failed: it's (%10)", texts);
    EXPECT_EQ("19:1 19:1", codes);

    std::string none, noCodes;
    // An empty list returns false. A list that holds no ids, or one that names a message that is
    // gone, returns true and adds nothing.
    EXPECT_FALSE(JMFailureReasonUtils::GetFormattedMessageString(7, 0, "", none, noCodes));
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(7, 0, "abc", none, noCodes));
    EXPECT_EQ("", none);
    EvLogCapture capture;
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(7, 0, "999,", none, noCodes));
    EXPECT_EQ("", none) << "a message that is gone is skipped";
    EXPECT_TRUE(loggedContaining(capture, "Error occurred in procesing failure reason, error [-999]"));
}

TEST_P(FailureReasons, DeletingTakesOnlyTheMessagesAListSpellsOut)
{
    const int a = store(100, {"p"});
    const int b = store(101, {"q"});
    const int c = store(102);
    ASSERT_GT(c, 0);
    const std::string sa = std::to_string(a), sb = std::to_string(b);

    // None of these names a message in the form a list needs. They are: empty, an id with no comma
    // after it, ids with trailing letters, quote characters, wildcard characters, and a number
    // with no comma after it.
    const std::vector<std::string> notLists = {"", sa, sa + "x," + sb + "x,", "'," + sa + "' ; DELETE FROM JMFailureReasonMsg; --,",
                                               "%,_,[,", "," + sb + "9"};
    for (const std::string& notAList : notLists) {
        JMFailureReasonUtils::deleteMessageStrings(7, notAList.c_str());
        EXPECT_EQ(3, countRows("JMFailureReasonMsg")) << notAList;
    }
    // A null list is accepted, and the final counts show that it deleted nothing.
    JMFailureReasonUtils::deleteMessageStrings(7, nullptr);

    // The empty element between two commas is skipped. a and b go with their parameters, while c,
    // which had none, stays.
    JMFailureReasonUtils::deleteMessageStrings(7, (sa + ",," + sb + ",").c_str());
    EXPECT_EQ(1, countRows("JMFailureReasonMsg"));
    EXPECT_EQ(1, countRows("JMFailureReasonMsg", "id = " + std::to_string(c)));
    EXPECT_EQ(0, countRows("JMFailureReasonMsgParam"));
}

TEST_P(FailureReasons, ADeleteThatFailsIsLoggedAndChangesNothing)
{
    const int a = store(100, {"p"});
    // Only the message table refuses deletes; the parameter count afterwards shows whether the
    // parameter deletes were kept.
    refuse("JMFailureReasonMsg", "DELETE");
    EvLogCapture capture;
    const std::string list = std::to_string(a) + ",";
    JMFailureReasonUtils::deleteMessageStrings(7, list.c_str());
    EXPECT_TRUE(loggedContaining(capture, "JMFailureReasonUtils::deleteMessageStrings(), Failed to delete row from table "
                                          "JMFailureReasonMsg for message ids [" + list + "], Error = "));
    EXPECT_EQ(1, countRows("JMFailureReasonMsgParam")) << "the procedure is one unit";
}

class FailureReasonCopies : public JobOptionsTest {
protected:
    void SetUp() override
    {
        JobOptionsTest::SetUp();
        // Message 500 has texts in locales 0 and 9, while 501 has only a locale 0 text and an
        // empty error code.
        exec("INSERT INTO MessageCatalog (localeId, messageId, messageText, errorCode) VALUES "
             "(0, 500, 'Client [%1] lost %2 streams', '19:500'), (9, 500, 'Klient [%1] hat %2 Streams verloren', "
             "'19:500'), (0, 501, 'No parameter here', '')");
    }
    // Stores one message with its parameters on tran (or its own).
    int store(int messageId, const std::vector<std::string>& arguments, DBtran* tran = nullptr)
    {
        EvMessageContainer m;
        m.SetMessageID(messageId, true);
        m.SetMessageType(1);
        for (const std::string& a : arguments)
            m << a.c_str();
        JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
        // The circumstances keep their default values; kJob is JobOptionsTest's job.
        return JMFailureReasonUtils::insertFailureReason(kJob, kb, &m, nullptr, tran);
    }
    // Fails the calling test through EXPECT_TRUE when rendering fails, yet still returns whatever
    // text it got.
    static std::string render(int locale, const std::string& list)
    {
        std::string text, codes;
        EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(kJob, locale, list.c_str(), text, codes));
        return text;
    }
};
DB_MODES(FailureReasonCopies);

TEST_P(FailureReasonCopies, StoredInOneTransactionAndRenderedInTwoLocales)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Both stores share the caller's transaction, so both messages are committed together.
    const int a = store(500, {"host's-1", "3"}, &tran);
    const int b = store(501, {}, &tran);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(0, tran.commitTran(false));

    const std::string list = std::to_string(a) + "," + std::to_string(b) + ",";
    EXPECT_EQ("Client [host's-1] lost 3 streams\nNo parameter here", render(0, list));
    // Locale 9 has its own text for 500 and falls back to locale 0 for 501.
    EXPECT_EQ("Klient [host's-1] hat 3 Streams verloren\nNo parameter here", render(9, list));
}

TEST_P(FailureReasonCopies, TwentyIdsRenderInOneCall)
{
    std::string list, expected;
    for (int i = 0; i < 20; ++i) {
        const int id = store(500, {"c" + std::to_string(i), std::to_string(i)});
        ASSERT_GT(id, 0);
        list += std::to_string(id) + ",";
        expected += (i ? "\n" : "") + std::string("Client [c") + std::to_string(i) + "] lost " + std::to_string(i) +
                    " streams";
    }
    // Keeps the list of twenty ids below 256 characters.
    ASSERT_LT(list.size(), 256u);
    std::string text, codes;
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(kJob, 0, list.c_str(), text, codes));
    EXPECT_EQ(expected, text);
    // Each code is six characters, and nineteen blanks join twenty of them: 20*7-1 = 139.
    EXPECT_EQ(20u * 7 - 1, codes.size());  // "19:500" twenty times, blank-separated
}

TEST_P(FailureReasonCopies, ACopyHasMessagesAndParametersOfItsOwn)
{
    const int a = store(500, {"src", "2"});
    const int b = store(501, {});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const std::string list = std::to_string(a) + "," + std::to_string(b) + ",";

    std::string copies = "9,";  // appended to, not cleared
    EXPECT_TRUE(JMFailureReasonUtils::duplicateMessageIds(kJob, list.c_str(), copies));
    // rfind at position 0 checks that the copy ids were appended after the existing "9,", which is
    // then cut off.
    ASSERT_EQ(0u, copies.rfind("9,", 0));
    const std::string mine = copies.substr(2);
    // The copies' list renders exactly as the original list does.
    EXPECT_EQ(render(0, list), render(0, mine));

    // Deleting the original list leaves the copy whole.
    JMFailureReasonUtils::deleteMessageStrings(kJob, list.c_str());
    EXPECT_EQ("Client [src] lost 2 streams\nNo parameter here", render(0, mine));
    // Only the copies remain: two messages, plus the two parameters of the copy of message 500.
    EXPECT_EQ(2, countRows("JMFailureReasonMsg"));
    EXPECT_EQ(2, countRows("JMFailureReasonMsgParam"));
}

TEST_P(FailureReasonCopies, AMessageThatIsGoneIsNotCopiedAndSharesNothing)
{
    const int a = store(500, {"x", "1"});
    const int gone = store(501, {});
    const int c = store(500, {"y", "2"});
    ASSERT_GT(c, 0);
    // Deletes the middle message, so the list below names one that is gone.
    JMFailureReasonUtils::deleteMessageStrings(kJob, (std::to_string(gone) + ",").c_str());

    // The id of a copy made just before must not come back for the missing one.
    std::string copies;
    EvLogCapture log;
    const std::string list = std::to_string(a) + "," + std::to_string(gone) + ",," + std::to_string(c) + ",";
    EXPECT_TRUE(JMFailureReasonUtils::duplicateMessageIds(kJob, list.c_str(), copies));
    std::vector<int> ids;
    // Splits copies at each comma into numeric ids.
    for (size_t p = 0, q; (q = copies.find(',', p)) != std::string::npos; p = q + 1)
        ids.push_back(std::stoi(copies.substr(p, q - p)));
    // Only a and c are copied; the gone id and the empty element produce nothing, and the two
    // copies get distinct ids.
    ASSERT_EQ(2u, ids.size());
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(4, countRows("JMFailureReasonMsg"));  // a, c and their two copies
    // Copying a gone message by id returns 0 and adds no row.
    EXPECT_EQ(0, JMFailureReasonUtils::duplicateMessageId(kJob, gone, nullptr));
    EXPECT_EQ(4, countRows("JMFailureReasonMsg"));

    EXPECT_FALSE(JMFailureReasonUtils::duplicateMessageIds(kJob, "", copies));
    EXPECT_FALSE(JMFailureReasonUtils::duplicateMessageIds(kJob, nullptr, copies));
}

TEST_P(FailureReasonCopies, ListsWithQuotesDeleteNothingAndBreakNothing)
{
    const int a = store(500, {"x", "1"});
    ASSERT_GT(a, 0);
    // The quotes and the added condition make this element a non-id, so nothing is deleted, and
    // rendering finds no text while still returning true.
    const std::string hostile = std::to_string(a) + "',' OR 1=1 --,";
    JMFailureReasonUtils::deleteMessageStrings(kJob, hostile.c_str());
    EXPECT_EQ(1, countRows("JMFailureReasonMsg"));
    std::string text, codes;
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(kJob, 0, hostile.c_str(), text, codes));
    EXPECT_EQ("", text);
}

TEST_P(FailureReasonCopies, ConcurrentCopiesNeverShareAMessage)
{
    const int a = store(500, {"x", "1"});
    ASSERT_GT(a, 0);
    const std::string list = std::to_string(a) + ",";
    std::vector<std::string> copies(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < copies.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                JMFailureReasonUtils::duplicateMessageIds(kJob, list.c_str(), copies[t]);
        });
    for (std::thread& th : threads)
        th.join();
    std::set<std::string> seen;
    size_t total = 0;
    for (const std::string& c : copies)
        for (size_t p = 0, q; (q = c.find(',', p)) != std::string::npos; p = q + 1, ++total)
            EXPECT_TRUE(seen.insert(c.substr(p, q - p)).second) << "shared id " << c.substr(p, q - p);
    // 4 threads times 5 copies gives 20 distinct ids, and with the original that makes 21 rows.
    EXPECT_EQ(20u, total);
    EXPECT_EQ(21, countRows("JMFailureReasonMsg"));
}

}  // namespace
