// Failure-reason messages copied for a second list, and lists rendered per
// locale in one call.
#include "JobOptionsSupport.h"
#include "Db/Tbl/JMFailureReasonMsg.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include <set>
#include <thread>

namespace {

// Message 500 has two parameters and code "19:500" in locales 0 and 9. Message 501 exists only in
// locale 0, with no parameters and an empty code.
class FailureReasonCopies : public JobOptionsTest {
protected:
    void SetUp() override
    {
        JobOptionsTest::SetUp();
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
        // insertFailureReason returns the new message id, which the tests require to be above 0.
        JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
        return JMFailureReasonUtils::insertFailureReason(kJob, kb, &m, nullptr, tran);
    }
    static std::string render(int locale, const std::string& list)
    {
        // The codes output is discarded; render asserts success and returns only the text.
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
    // Both stores share one transaction and become readable once it commits. The apostrophe in the
    // argument is rendered unchanged.
    const int a = store(500, {"host's-1", "3"}, &tran);
    const int b = store(501, {}, &tran);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(0, tran.commitTran(false));

    // An id list is comma-terminated ids; rendering joins the texts with newlines in list order.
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
    // Twenty ids plus their commas must stay under 256 characters for the single call.
    ASSERT_LT(list.size(), 256u);
    std::string text, codes;
    EXPECT_TRUE(JMFailureReasonUtils::GetFormattedMessageString(kJob, 0, list.c_str(), text, codes));
    EXPECT_EQ(expected, text);
    // Each "19:500" is 6 characters, and 20 of them with 19 blanks make 20 × 7 − 1 = 139.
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
    // The existing "9," must still lead, with the copies' ids appended after it.
    ASSERT_EQ(0u, copies.rfind("9,", 0));
    const std::string mine = copies.substr(2);
    EXPECT_EQ(render(0, list), render(0, mine));

    // Deleting the original list leaves the copy whole.
    JMFailureReasonUtils::deleteMessageStrings(kJob, list.c_str());
    EXPECT_EQ("Client [src] lost 2 streams\nNo parameter here", render(0, mine));
    // Only the copies remain: 2 messages, plus 2 parameter rows that all belong to the copy of
    // 500, since 501 has none.
    EXPECT_EQ(2, countRows("JMFailureReasonMsg"));
    EXPECT_EQ(2, countRows("JMFailureReasonMsgParam"));
}

TEST_P(FailureReasonCopies, AMessageThatIsGoneIsNotCopiedAndSharesNothing)
{
    const int a = store(500, {"x", "1"});
    const int gone = store(501, {});
    const int c = store(500, {"y", "2"});
    ASSERT_GT(c, 0);
    JMFailureReasonUtils::deleteMessageStrings(kJob, (std::to_string(gone) + ",").c_str());

    // The id of a copy made just before must not come back for the missing one.
    std::string copies;
    EvLogCapture log;
    // The list holds a deleted id and an empty entry, yet the call returns true and yields exactly
    // two distinct ids for a and c.
    const std::string list = std::to_string(a) + "," + std::to_string(gone) + ",," + std::to_string(c) + ",";
    EXPECT_TRUE(JMFailureReasonUtils::duplicateMessageIds(kJob, list.c_str(), copies));
    std::vector<int> ids;
    for (size_t p = 0, q; (q = copies.find(',', p)) != std::string::npos; p = q + 1)
        ids.push_back(std::stoi(copies.substr(p, q - p)));
    ASSERT_EQ(2u, ids.size());
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(4, countRows("JMFailureReasonMsg"));  // a, c and their two copies
    // Copying a single missing id returns 0 and adds no row.
    EXPECT_EQ(0, JMFailureReasonUtils::duplicateMessageId(kJob, gone, nullptr));
    EXPECT_EQ(4, countRows("JMFailureReasonMsg"));

    EXPECT_FALSE(JMFailureReasonUtils::duplicateMessageIds(kJob, "", copies));
    EXPECT_FALSE(JMFailureReasonUtils::duplicateMessageIds(kJob, nullptr, copies));
}

TEST_P(FailureReasonCopies, ListsWithQuotesDeleteNothingAndBreakNothing)
{
    const int a = store(500, {"x", "1"});
    ASSERT_GT(a, 0);
    // The quote and trailing text make the delete remove nothing. Rendering still succeeds, but
    // with empty text.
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
    // 4 threads × 5 copies of one message must give 20 ids with none repeated, and 21 rows
    // counting the original.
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
    EXPECT_EQ(20u, total);
    EXPECT_EQ(21, countRows("JMFailureReasonMsg"));
}

}  // namespace
