/*
 * Tests WXMessageBase and its generated subclasses, which hold typed fields keyed by integer id.
 * Messages are written to XML text with serialize and read back with unserialize. fullMessage
 * builds one message with every field type, extreme numbers and awkward strings. serialized turns
 * a message into compact text and expects success. The round-trip tests compare with == and
 * fieldIds. The failure tests check that each bad text returns a specific error code, fills the
 * error string and leaves the target message as it was. Other tests cover typed getters with
 * defaults, deep copies, class numbers and names, and a depth limit shared by writer and reader.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/msg/Messages.h"

#include <gtest/gtest.h>

namespace {

// A message with a field of every type, extremes and awkward texts included.
JobManager::MemberClient fullMessage()
{
    JobManager::MemberClient m;
    m.setInt(1, INT_MIN);
    m.setInt(2, INT_MAX);
    // The 64-bit extremes check that signed and unsigned fields keep all their bits.
    m.setInt64(3, LLONG_MIN);
    m.setUInt64(4, ULLONG_MAX);
    m.setBool(5, true);
    m.setBool(6, false);
    m.setDouble(7, -0.1);
    m.setDouble(8, DBL_MIN / 4);  // subnormal
    m.setDouble(9, -std::numeric_limits<double>::infinity());
    m.setString(10, "");
    m.setString(11, "Zürich – 東京 🚀");
    m.setString(12, "tabs\tnew\nlines\r<tags> & \"quotes\" 'apos' \x01 ctrl");
    // The length is given explicitly so the embedded NUL and the rest of the text stay in the
    // string.
    m.setString(13, std::string("nul\0inside", 10));
    // These bytes are not valid UTF-8, and they must still come back byte for byte.
    m.setString(14, "bad utf-8 \xC3\x28 \xFF");
    m.setString(15, "  padded  ");
    m.setInt64List(16, {0, -1, LLONG_MAX});
    // One list entry is a single NUL byte.
    m.setStringList(17, {"", "ä", std::string("\0", 1)});
    // An empty list is still a field of its type, as the Int64List check on field 18 shows.
    m.setInt64List(18, {});

    KmEntities::ClientEntity client;
    client.setInt64(1, 7);
    client.setString(2, "client7");
    // A field can hold a message of a different class.
    m.setMessage(20, client);

    JobManager::MemberClients inner;
    JobManager::MemberClient leaf;
    leaf.setString(1, "leaf");
    // Two entries in the same list, the second one empty.
    inner.addToMessageList(1, leaf);
    inner.addToMessageList(1, JobManager::MemberClient());
    m.setMessage(21, inner);  // message inside message inside message

    m.setMessageList(22, std::vector<KmEntities::ClientEntity>{client, KmEntities::ClientEntity()});
    // An empty message list keeps the MessageList type and reads back with size 0.
    m.setMessageList(23, std::vector<WXMessageBase>{});
    m.setInt(-5, 5);  // ids need not be positive
    return m;
}

std::string serialized(const WXMessageBase& m)
{
    std::string text;
    // A failure is reported, but the text is returned anyway so the calling test keeps running.
    EXPECT_EQ(WXMSG_OK, m.serialize(text, false));
    return text;
}

}  // namespace

TEST(TaggedMessages, EveryFieldTypeSurvivesSerializeAndUnserialize)
{
    const JobManager::MemberClient source = fullMessage();
    // Both compact and pretty output must read back to an equal message.
    for (bool pretty : {false, true}) {
        std::string text;
        ASSERT_EQ(WXMSG_OK, source.serialize(text, pretty));
        JobManager::MemberClient back;
        std::string error;
        ASSERT_EQ(WXMSG_OK, back.unserialize(text, &error)) << error << "\n" << text;
        EXPECT_TRUE(back == source) << text;
        // Both the id set and the values must match.
        EXPECT_EQ(source.fieldIds(), back.fieldIds());
    }

    JobManager::MemberClient back;
    // This uses the C-string overload of unserialize.
    ASSERT_EQ(WXMSG_OK, back.unserialize(serialized(source).c_str()));
    EXPECT_EQ(INT_MIN, back.getInt(1));
    EXPECT_EQ(ULLONG_MAX, back.getUInt64(4));
    // Exact equality for -0.1 and a subnormal value means doubles are written without loss.
    EXPECT_EQ(-0.1, back.getDouble(7));
    EXPECT_EQ(DBL_MIN / 4, back.getDouble(8));
    EXPECT_EQ("Zürich – 東京 🚀", back.getString(11));
    EXPECT_EQ(std::string("nul\0inside", 10), back.getString(13));
    EXPECT_EQ("bad utf-8 \xC3\x28 \xFF", back.getString(14));
    EXPECT_EQ("  padded  ", back.getString(15));
    EXPECT_EQ(WXFieldType::String, back.fieldType(10));
    EXPECT_TRUE(back.has(10));
    EXPECT_EQ(WXFieldType::Int64List, back.fieldType(18));

    KmEntities::ClientEntity client;
    ASSERT_TRUE(back.getMessage(20, client));
    EXPECT_EQ("client7", client.getString(2));
    const WXMessageBase* inner = back.findMessage(21);
    ASSERT_NE(nullptr, inner);
    // The nested message keeps MemberClients' numbers, 21 and 103.
    EXPECT_EQ(21, inner->getNamespaceNumber());
    EXPECT_EQ(103, inner->getMessageNumber());
    // Converts each list entry into a MemberClient.
    const std::vector<JobManager::MemberClient> leaves = inner->getMessageListAs<JobManager::MemberClient>(1);
    ASSERT_EQ(2u, leaves.size());
    EXPECT_EQ("leaf", leaves[0].getString(1));
    EXPECT_EQ(0u, leaves[1].fieldCount());
    EXPECT_EQ(2u, back.messageListSize(22));
    EXPECT_EQ(WXFieldType::MessageList, back.fieldType(23));
    EXPECT_EQ(0u, back.messageListSize(23));
}

TEST(TaggedMessages, NanAndEmptyMessagesRoundTrip)
{
    WXMessageBase nan(1, 2);
    nan.setDouble(1, std::numeric_limits<double>::quiet_NaN());
    WXMessageBase back(1, 2);
    ASSERT_EQ(WXMSG_OK, back.unserialize(serialized(nan)));
    // NaN never equals itself, so isnan is checked instead.
    EXPECT_TRUE(std::isnan(back.getDouble(1)));

    const WXMessageBase empty(21, 0);
    WXMessageBase filled(21, 0);
    filled.setInt(1, 1);
    ASSERT_EQ(WXMSG_OK, filled.unserialize(serialized(empty)));
    EXPECT_EQ(0u, filled.fieldCount());  // unserialize replaces, it does not merge
}

TEST(TaggedMessages, BadTextsFailClearlyAndLeaveTheMessageAlone)
{
    struct Case { const char* name; std::string text; int code; };
    // Builds 100 levels of message-in-field nesting under the root.
    std::string deep = "<WXMessage ns=\"21\" msg=\"31\">";
    for (int i = 0; i < 100; ++i)
        deep += "<f id=\"1\" t=\"msg\"><WXMessage ns=\"1\" msg=\"1\">";
    for (int i = 0; i < 100; ++i)
        deep += "</WXMessage></f>";
    deep += "</WXMessage>";
    const std::string head = "<WXMessage ns=\"21\" msg=\"31\">";
    // MALFORMED covers text that is not well-formed XML. NOT_A_MESSAGE covers a wrong root or
    // unusable numbers, and WRONG_MESSAGE covers another class's numbers. BAD_FIELD covers bad
    // field contents, including nesting that goes too deep.
    const Case cases[] = {
        {"empty", "", WXMSG_ERR_MALFORMED},
        {"plain text", "not xml at all", WXMSG_ERR_MALFORMED},
        {"unclosed", head + "<f id=\"1\" t=\"i32\" v=\"1\"/>", WXMSG_ERR_MALFORMED},
        {"broken tag", "<WXMessage ns=\"21\" msg=\"31\"<", WXMSG_ERR_MALFORMED},
        {"cut in half", serialized(fullMessage()).substr(0, 200), WXMSG_ERR_MALFORMED},
        {"other root", "<Message ns=\"21\" msg=\"31\"/>", WXMSG_ERR_NOT_A_MESSAGE},
        {"two roots", head + "</WXMessage>" + head + "</WXMessage>", WXMSG_ERR_NOT_A_MESSAGE},
        {"no numbers", "<WXMessage/>", WXMSG_ERR_NOT_A_MESSAGE},
        {"number with junk", "<WXMessage ns=\"21x\" msg=\"31\"/>", WXMSG_ERR_NOT_A_MESSAGE},
        {"other message", serialized(JobManager::MemberClients()), WXMSG_ERR_WRONG_MESSAGE},
        {"other namespace", serialized(KmEntities::ClientEntity()), WXMSG_ERR_WRONG_MESSAGE},
        {"unknown type", head + "<f id=\"1\" t=\"blob\" v=\"1\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"i32 overflow", head + "<f id=\"1\" t=\"i32\" v=\"3000000000\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"u64 negative", head + "<f id=\"1\" t=\"u64\" v=\"-1\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"number junk", head + "<f id=\"1\" t=\"i64\" v=\"12x\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"empty number", head + "<f id=\"1\" t=\"dbl\" v=\"\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"bad bool", head + "<f id=\"1\" t=\"bool\" v=\"yes\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"odd hex", head + "<f id=\"1\" t=\"str\" hex=\"abc\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"signed hex", head + "<f id=\"1\" t=\"str\" hex=\"-1-f\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"text without value", head + "<f id=\"1\" t=\"str\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"missing id", head + "<f t=\"i32\" v=\"1\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"duplicate id", head + "<f id=\"1\" t=\"i32\" v=\"1\"/><f id=\"1\" t=\"i32\" v=\"2\"/></WXMessage>",
         WXMSG_ERR_BAD_FIELD},
        {"stray element", head + "<x/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"stray text", head + "hello</WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"empty message field", head + "<f id=\"1\" t=\"msg\"/></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"junk in list", head + "<f id=\"1\" t=\"msglist\"><y/></f></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"bad nested field",
         head + "<f id=\"1\" t=\"msg\"><WXMessage ns=\"1\" msg=\"1\"><f id=\"2\" t=\"i32\" v=\"z\"/></WXMessage></f>"
                "</WXMessage>",
         WXMSG_ERR_BAD_FIELD},
        {"bad list entry", head + "<f id=\"1\" t=\"i64list\"><i v=\"q\"/></f></WXMessage>", WXMSG_ERR_BAD_FIELD},
        {"too deep", deep, WXMSG_ERR_BAD_FIELD},
    };
    const JobManager::MemberClient original = fullMessage();
    for (const Case& c : cases) {
        // Each case gets a fresh copy so the unchanged-message check compares against the
        // untouched original.
        JobManager::MemberClient m = original;
        std::string error;
        EXPECT_EQ(c.code, m.unserialize(c.text, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(m == original) << c.name << " changed the message";
        // The overload without an error pointer must fail too.
        EXPECT_NE(WXMSG_OK, m.unserialize(c.text)) << c.name << " without an error text";
    }
    JobManager::MemberClient m;
    // A null C string is treated as malformed.
    EXPECT_EQ(WXMSG_ERR_MALFORMED, m.unserialize(static_cast<const char*>(nullptr)));
}

TEST(TaggedMessages, TypedGettersGiveTheDefaultForAbsentOrOtherTypes)
{
    WXMessageBase m(21, 147);
    m.setInt(1, 5);
    m.setString(2, "text");
    EXPECT_EQ(9, m.getInt(3, 9));
    EXPECT_EQ(-1, m.getInt64(1, -1));  // an Int32 field is not an Int64 one
    // A String field read as Bool gives the default, false.
    EXPECT_FALSE(m.getBool(2));
    EXPECT_EQ("dflt", m.getString(1, "dflt"));
    // Asking for a message list on a String field gives an empty list.
    EXPECT_TRUE(m.getMessageList(2).empty());
    EXPECT_EQ(WXFieldType::None, m.fieldType(3));

    m.setString(1, "now a text");  // a setter replaces whatever the field held
    EXPECT_EQ(WXFieldType::String, m.fieldType(1));
    // Remove returns true only when the field existed.
    EXPECT_TRUE(m.remove(1));
    EXPECT_FALSE(m.remove(1));
    EXPECT_FALSE(m.has(1));
    m.clear();
    EXPECT_EQ(0u, m.fieldCount());
}

TEST(TaggedMessages, CopiesAndAssignmentsAreDeepAndIndependent)
{
    JobManager::MemberClient source = fullMessage();
    JobManager::MemberClient copy(source);
    EXPECT_TRUE(copy == source);

    // FindMessage on the copy gives a writable nested message, and the change must not reach the
    // source.
    copy.findMessage(21)->setString(99, "changed in the copy");
    copy.setInt(1, 0);
    EXPECT_FALSE(source.findMessage(21)->has(99));
    EXPECT_EQ(INT_MIN, source.getInt(1));

    KmEntities::ClientEntity a;
    a.setString(1, "a");
    a.setMessage(2, source);
    KmEntities::ClientEntity b;
    b.setInt(7, 7);
    // Assignment drops b's own field 7.
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_FALSE(b.has(7));
    // Clearing a's nested message leaves b's copy intact.
    a.findMessage(2)->clear();
    EXPECT_TRUE(b.findMessage(2)->has(1));

    // Assigning a message from one of its own nested messages.
    WXMessageBase outer(1, 1);
    WXMessageBase nested(2, 2);
    nested.setInt(1, 42);
    outer.setMessage(5, nested);
    // The source here is owned by outer itself. After the assignment outer has the nested
    // message's numbers and fields.
    outer = *outer.findMessage(5);
    EXPECT_EQ(2, outer.getNamespaceNumber());
    EXPECT_EQ(42, outer.getInt(1));
}

TEST(TaggedMessages, GetOrCreateMessageFillsInPlace)
{
    JobManager::RunningJobInfo info;
    // The field is created as an empty message with namespace 18 and number 4; the returned
    // reference edits it in place.
    WXMessageBase& entity = info.getOrCreateMessage(3, 18, 4);
    entity.setInt64(1, 10);
    EXPECT_EQ(18, info.findMessage(3)->getNamespaceNumber());
    // A second call returns the existing message with its 10, not a new one.
    EXPECT_EQ(10, info.getOrCreateMessage(3, 18, 4).getInt64(1));
    info.setInt(3, 1);
    // SetInt replaces the message field, so it is no longer found as a message.
    EXPECT_EQ(nullptr, info.findMessage(3));
}

TEST(TaggedMessages, ClassesCarryTheirNumbersAndNames)
{
    struct Case { WXMessageBase message; int ns; int msg; const char* name; };
    // Each class is stored as a WXMessageBase copy and must still report its numbers and class
    // name.
    const Case cases[] = {
        {JobManager::GenericResp(), 21, 0, "JobManager::GenericResp"},
        {JobManager::MemberClients(), 21, 103, "JobManager::MemberClients"},
        {App::BackupConfigurationNodes(), 30, 1639, "App::BackupConfigurationNodes"},
        {TMMsg::JobOption(), 12, 262, "TMMsg::JobOption"},
        {KmEntities::ClientEntity(), 18, 4, "KmEntities::ClientEntity"},
        {Indexing::IndexingBackupRestartInformation(), 48, 149, "Indexing::IndexingBackupRestartInformation"},
        {MediaManager::ArchAgeJobsResp(), 10, 140, "MediaManager::ArchAgeJobsResp"},
        {NAS::NccMA_SnapJobOperationsReq(), 55, 14, "NAS::NccMA_SnapJobOperationsReq"},
        {Ovu::GetNodesAssociatedForConfigurationPolicyResp(), 22, 490,
         "Ovu::GetNodesAssociatedForConfigurationPolicyResp"},
        {Common::EventMessage(), 20, 36, "Common::EventMessage"},
        {EVGui::SharePointItem(), 13, 711, "EVGui::SharePointItem"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ns, c.message.getNamespaceNumber()) << c.name;
        EXPECT_EQ(c.msg, c.message.getMessageNumber()) << c.name;
        EXPECT_EQ(c.name, c.message.getTagName());
    }
    // A number pair with no class gets the tag "WXMessage 21/191".
    EXPECT_EQ("WXMessage 21/191", WXMessageBase(21, 191).getTagName());
}

TEST(TaggedMessages, EmptiedAndFreshMessagesCompareEqual)
{
    JobManager::MemberClient a, b;
    a.setInt(1, 5);
    a.remove(1);
    // Equality is checked in both directions.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == a);
}

TEST(TaggedMessages, ControlCharactersStayOutOfTheXmlText)
{
    JobManager::MemberClient m;
    m.setString(1, "bell\x07 and escape\x1b");
    const std::string text = serialized(m);
    // The control characters must not appear as numeric character references, yet must still read
    // back.
    EXPECT_EQ(std::string::npos, text.find("&#")) << text;
    JobManager::MemberClient back;
    ASSERT_EQ(WXMSG_OK, back.unserialize(text));
    EXPECT_EQ("bell\x07 and escape\x1b", back.getString(1, ""));
}

// What serialize writes, unserialize reads: a message nested deeper than the
// reader goes is not written at all.
TEST(TaggedMessages, OnlyMessagesThatReadBackAreSerialized)
{
    // Alternates a single message field (2) with a one-entry list (3), so both kinds of nesting
    // count toward the depth.
    const auto nestedTo = [](int levels) {
        WXMessageBase inner(1, 1);
        inner.setInt(1, levels);
        for (int i = 0; i < levels; ++i) {
            WXMessageBase outer(1, 1);
            if (i % 2 == 0)
                outer.setMessage(2, inner);
            else
                outer.setMessageList(3, std::vector<WXMessageBase>{inner});
            inner = outer;
        }
        return inner;
    };
    // 64 levels is accepted and reads back equal.
    const WXMessageBase deepest = nestedTo(64);
    std::string text;
    ASSERT_EQ(WXMSG_OK, deepest.serialize(text, false));
    WXMessageBase back(1, 1);
    EXPECT_EQ(WXMSG_OK, back.unserialize(text));
    EXPECT_EQ(deepest, back);

    std::string untouched = "as it was";
    // One level more fails with BAD_FIELD and leaves the output string unchanged.
    EXPECT_EQ(WXMSG_ERR_BAD_FIELD, nestedTo(65).serialize(untouched, false));
    EXPECT_EQ("as it was", untouched);
}
