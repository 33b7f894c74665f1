// The member names the filters clear by are known to the message library
// for the messages that hold them, and only for those.
#include "platform/msg/Messages.h"

#include <gtest/gtest.h>

namespace {

// For each name, passing false to setMemberTestBit unsets only that member id, in a message of the
// number listed with it. Member 99 stays set, true leaves the member set, and clearing twice still
// answers WXMSG_OK.
TEST(JobOptionMemberNames, ClearedByNameOnlyInTheirOwnMessage)
{
    const struct {
        int messageNumber;
        const char* name;
        int memberId;
    } names[] = {
        {111, "runIncrementalBackup", 16}, {111, "incLevel", 17},          {111, "doNotTruncateLog", 32},
        {111, "sybaseSkipFullafterLogBkp", 37}, {111, "truncateLogsOnSource", 47},
        {325, "followMountPoints", 5},     {325, "verifySynthFull", 9},     {325, "ignorErrorInSynthFull", 10},
        {325, "enforceTransactionLogUsage", 18}, {325, "granularrecovery", 34},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        WXMessageBase owner(12, n.messageNumber);
        owner.setInt(n.memberId, 1);
        owner.setInt(99, 1);
        EXPECT_EQ(WXMSG_OK, owner.setMemberTestBit(n.name, true));
        EXPECT_TRUE(owner.isSet(n.memberId)) << "true leaves it set";
        EXPECT_EQ(WXMSG_OK, owner.setMemberTestBit(n.name, false));
        EXPECT_FALSE(owner.isSet(n.memberId));
        EXPECT_TRUE(owner.isSet(99));
        EXPECT_EQ(WXMSG_OK, owner.setMemberTestBit(n.name, false)) << "clearing twice is harmless";

        // In the other message number (111 and 325 swap) the same name is unknown. The call
        // answers WXMSG_ERR_BAD_FIELD and member 1 stays set there.
        WXMessageBase other(12, n.messageNumber == 111 ? 325 : 111);
        other.setInt(n.memberId, 1);
        EXPECT_EQ(WXMSG_ERR_BAD_FIELD, other.setMemberTestBit(n.name, false));
        EXPECT_TRUE(other.isSet(n.memberId)) << "another message's member stays";
    }
    // TMMsg::JobOption knows none of these names. Both capitalisations and a null name are
    // refused, and member 16 stays set.
    TMMsg::JobOption options;
    options.setInt(16, 1);
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, options.setMemberTestBit("runIncrementalBackup", false));
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, options.setMemberTestBit("RunIncrementalBackup", false));
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, options.setMemberTestBit(nullptr, false));
    EXPECT_TRUE(options.isSet(16));
}

}  // namespace
