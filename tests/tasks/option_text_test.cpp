// Job options arrive as text: a text that is not a job option message is
// refused with a reason and the message keeps what it held.
#include "FilterFixture.h"

namespace {

using namespace jof;

// Adds nothing to JobOptionFilterTest; it exists so the cases below run as their own suite under
// each mode parameter.
class OptionTextTest : public JobOptionFilterTest {};

TEST_P(OptionTextTest, MalformedTextIsRefusedAndNothingIsLost)
{
    std::string good;
    // A complete job option message as text, used to build a truncated text below.
    ASSERT_EQ(0, fullOptions().serialize(good, false));
    std::string otherMessage;
    // A well-formed message of another kind, so the "wrong message" case differs from the others
    // only in what the message is.
    ASSERT_EQ(0, WXMessageBase(12, 111).serialize(otherMessage, false));
    const struct {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"empty", "", WXMSG_ERR_MALFORMED},
        {"cut short", good.substr(0, good.size() / 2), WXMSG_ERR_MALFORMED},
        {"not XML", "runIncrementalBackup=1", WXMSG_ERR_MALFORMED},
        {"XML of something else", "<options><runIncrementalBackup/></options>", WXMSG_ERR_NOT_A_MESSAGE},
        {"another message", otherMessage, WXMSG_ERR_WRONG_MESSAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMMsg::JobOption options = fullOptions();
        // A copy to compare with after the failed read, which needs the message type to compare by
        // value.
        const TMMsg::JobOption before = options;
        std::string error;
        // Each kind of bad text has its own result code, and every case must also fill the error
        // text.
        EXPECT_EQ(c.result, options.unserialize(c.text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(before, options) << "the message keeps what it held";
        // Filtering goes on from what the message held.
        EXPECT_EQ(0, JobOptionsFilterer(1, kBackupOp, 3).filterXml(&options));
        EXPECT_EQ(join(allBut({"runIncrementalBackup", "incLevel", "followMountPoints", "granularrecovery"})),
                  join(present(options)));
    }
}

TEST_P(OptionTextTest, TextReadBackIsFilteredLikeTheMessage)
{
    std::string text;
    ASSERT_EQ(0, fullOptions().serialize(text, false));
    TMMsg::JobOption options;
    // The error-text argument can be left out when the text is expected to read back.
    ASSERT_EQ(0, options.unserialize(text));
    EXPECT_EQ(0, JobOptionsFilterer(1, kAdminRemovesBackupOptionsOp, 33).filterXml(&options));
    EXPECT_EQ("other", join(present(options)));
}

// Every test runs twice, with parameter 1 and with 0, and each run is named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, OptionTextTest, ::testing::Values(1, 0), modeName);

}  // namespace
