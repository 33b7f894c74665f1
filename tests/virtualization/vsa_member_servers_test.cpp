// The member servers of virtual-server subclients and the service packs of
// a virtual-server client's proxies.
#include "VSAProxiesSupport.h"

#include "platform/db/FaultSeam.h"

#include <vector>

using testlog::allLines;
using testlog::findLine;

namespace {

// Fixture that reads the member servers of the virtual-server subclient set up by VSAProxiesTest;
// every test runs once in each of the modes 1 and 0.
class VSAMemberServers : public VSAProxiesTest {
protected:
    // Builds the application passed to each call from the shared pseudo-client, subclient and
    // backup-set constants, so a test varies only the job id and the rows it stores.
    KMApplication vsa() const
    {
        KMApplication a;
        a.setNumerics(vsp::kPseudo, vsp::kVsaSc, vsp::kBackupSet);
        return a;
    }
    // Calls getVSMemberServers with app type 106 on a fresh empty list and returns the ids found;
    // the call's own result reaches the caller only through ok, so tests that only compare lists
    // pass no pointer.
    std::vector<unsigned long> members(long long jobId, bool recordedFirst, int minServicePack, bool* ok = nullptr)
    {
        std::vector<unsigned long> out;
        const bool result =
            app.getVSMemberServers(jobId, vsa(), static_cast<KMAppType>(106), out, recordedFirst, minServicePack);
        if (ok)
            *ok = result;
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, VSAMemberServers, ::testing::Values(1, 0), modeName);

using List = std::vector<unsigned long>;

// Subclient 7 gets members 7 and 9, and jobs 71 and 72 each record one of them, so the ordering
// can be checked from both sides.
TEST_P(VSAMemberServers, TheRecordedMemberGoesFirstAndIsNeverListedTwice)
{
    vsp::member(7, vsp::kVsaSc, 7);
    vsp::member(7, vsp::kVsaSc, 9);
    vsp::recordedMember(71, 7);
    vsp::recordedMember(72, 9);
    // With recordedFirst the recorded member moves to the front: for job 72 the procedure's order
    // 7,9 becomes 9,7, and 9 is not repeated after it.
    EXPECT_EQ((List{7, 9}), members(71, true, 0));
    EXPECT_EQ((List{9, 7}), members(72, true, 0));
    EXPECT_EQ((List{7, 9}), members(72, false, 0));  // not asked for: the procedure's order

    // Option 39 missing: one level-5 error line, the procedure's members.
    EvLogCapture log;
    // Job 73 records no member, yet the lookup still succeeds and falls back to the procedure's
    // order.
    bool ok = false;
    EXPECT_EQ((List{7, 9}), members(73, true, 0, &ok));
    EXPECT_TRUE(ok);
    // Only lines starting with "Error : " are counted, and each of them must be at level 5.
    int errors = 0;
    for (const EvLogRecord& r : log.records())
        if (r.text.rfind("Error : ", 0) == 0) {
            ++errors;
            EXPECT_EQ(5, r.level);
        }
    EXPECT_EQ(1, errors) << allLines(log);
    // The request and the answer are traced at 8 and 10.
    bool input = false, output = false;
    for (const EvLogRecord& r : log.records()) {
        // Each flag stays true once a matching line is seen; a line matches only with the method's
        // tag, the exact level and the text at its start.
        input = input || (r.level == 8 && r.tag == "getVSMemberServers" && r.text.find("Input to GetVSMemberServersProc:[") == 0);
        output = output || (r.level == 10 && r.tag == "getVSMemberServers" && r.text.find("Output of GetVSMemberServersProc:[") == 0);
    }
    EXPECT_TRUE(input && output) << allLines(log);
}

TEST_P(VSAMemberServers, TheJobsOwnThenTheSubclientsThenTheInstances)
{
    // Instance 5 has members 6 and 4 and nothing sits lower yet, so step 0 must fall back to the
    // instance in that stored order.
    vsp::member(5, vsp::kInstance, 6);
    vsp::member(5, vsp::kInstance, 4);
    const struct {
        const char* line;  // level-2 line expected, or null
        List expected;
    } steps[] = {
        {"No member servers configured in subclient. Using from instance level.", {6, 4}},
        {"No member servers configured at job level. Using from subclient level.", {5}},
        {nullptr, {9}},
    };
    // The steps build on each other: step 1 adds subclient member 5, step 2 adds job member 9, and
    // the earlier rows stay, so each step shows that the narrowest level present wins.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i == 1)
            vsp::member(7, vsp::kVsaSc, 5);
        if (i == 2)
            vsp::jobMember(80, 9);
        EvLogCapture log;
        bool ok = false;
        EXPECT_EQ(steps[i].expected, members(80, false, 0, &ok));
        EXPECT_TRUE(ok);
        if (steps[i].line) {
            const EvLogRecord* line = findLine(log, steps[i].line);
            ASSERT_NE(nullptr, line) << allLines(log);
            EXPECT_EQ(2, line->level);
        } else {
            // At job level neither fallback line may be written.
            EXPECT_EQ(nullptr, findLine(log, steps[0].line));
            EXPECT_EQ(nullptr, findLine(log, steps[1].line));
        }
    }
}

TEST_P(VSAMemberServers, NoMemberIsAFailureUnlessTheListHadSome)
{
    EvLogCapture log;
    bool ok = true;
    // With no member anywhere the list stays empty and the call returns false with one error line.
    EXPECT_TRUE(members(80, false, 0, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_NE(nullptr,
              findLine(log, "Error : Failed to get member servers as proc AppGetVSMemberServers returned empty result."))
        << allLines(log);
    // A list not empty on entry never takes that branch.
    std::vector<unsigned long> list{42};
    log.clear();
    // The list holds 42 on entry; nothing is added, yet the call returns true and logs no
    // empty-result error, because the check looks at the whole list, not only at what the
    // procedure gave.
    EXPECT_TRUE(app.getVSMemberServers(80, vsa(), static_cast<KMAppType>(106), list, false, 0));
    EXPECT_EQ((List{42}), list);
    EXPECT_EQ(nullptr,
              findLine(log, "Error : Failed to get member servers as proc AppGetVSMemberServers returned empty result."));
    // The recorded member alone makes the list.
    vsp::recordedMember(81, 5);
    // Job 81 records member 5 while no level configures any, and that alone is enough for success.
    EXPECT_EQ((List{5}), members(81, true, 0, &ok));
    EXPECT_TRUE(ok);
}

TEST_P(VSAMemberServers, TheMinimumServicePackLeavesOlderProxiesOut)
{
    vsp::member(7, vsp::kVsaSc, 4);
    vsp::member(7, vsp::kVsaSc, 5);
    vsp::member(7, vsp::kVsaSc, 6);
    vsp::servicePack(4, "16");
    vsp::servicePack(5, "20");
    vsp::servicePack(6, "SP24");  // no digit first: 0
    // With no minimum all three are kept; 20 keeps only 5, and 16 keeps 4 and 5; 6, read as 0, is
    // left out by any minimum above 0.
    EXPECT_EQ((List{4, 5, 6}), members(80, false, 0));
    EXPECT_EQ((List{5}), members(80, false, 20));
    EXPECT_EQ((List{4, 5}), members(80, false, 16));

    EvLogCapture log;
    // Proxy 5 at 20 is what makes this check succeed.
    EXPECT_TRUE(app.doesVSAClientHave2_1SupportedProxy(80, vsa()));
    EXPECT_NE(nullptr, findLine(log, "Found proxy clients on VSA subclient [3001] with SP20 or higher service packs."))
        << allLines(log);
    vsp::servicePack(5, "19");
    // The delete drops any row for client 5 still holding '20', so only the new value 19 counts
    // and no proxy reaches 20.
    cfg::sql("DELETE FROM APP_ClientProp WHERE componentNameId = 5 AND attrVal = '20'");
    EXPECT_FALSE(app.doesVSAClientHave2_1SupportedProxy(80, vsa()));
}

TEST_P(VSAMemberServers, ProcedureAndAnswerFailures)
{
    vsp::member(7, vsp::kVsaSc, 4);
    // The procedure fails.
    kmdb::injectFault(kmdb::FaultKind::Procedure, "AppGetVSMemberServers", DB_STORAGE);
    EvLogCapture log;
    std::vector<unsigned long> list;
    // With the procedure failing, the call returns false and leaves the list empty.
    EXPECT_FALSE(app.getVSMemberServers(80, vsa(), static_cast<KMAppType>(106), list, false, 0));
    EXPECT_TRUE(list.empty());
    bool found = false;
    for (const EvLogRecord& r : log.records()) {
        found = found || r.text.rfind("Error : Failed to execute procedure AppGetVSMemberServers. ErrorCode [-1]. "
                                      "ErrorString[",
                                      0) == 0;
    }
    EXPECT_TRUE(found) << allLines(log);

    // It answers something that is no message.
    cfg::sql("DELETE FROM KMDBProcedure WHERE name = 'AppGetVSMemberServers'");
    // The procedure is replaced by one whose output cannot be unserialized, so the failure moves
    // from the call to the parsing of its answer.
    cfg::sql("INSERT INTO KMDBProcedure (name, params, body) VALUES ('AppGetVSMemberServers', '@request', " +
             cfg::q("SELECT outXML = 'not a message'") + ")");
    log.clear();
    EXPECT_FALSE(app.getVSMemberServers(80, vsa(), static_cast<KMAppType>(106), list, false, 0));
    EXPECT_TRUE(list.empty());
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to unserialize App::GetVSMemberServersResponse.")) << allLines(log);
}

// Same fixture, grouped for the service-pack reads.
class VSAServicePacks : public VSAMemberServers {};
INSTANTIATE_TEST_SUITE_P(Modes, VSAServicePacks, ::testing::Values(1, 0), modeName);

TEST_P(VSAServicePacks, EachProxyWithItsNumber)
{
    // 4 on the subclient, 5 and 6 on its instance, 9 on both: once each.
    vsp::member(7, vsp::kVsaSc, 4);
    vsp::member(7, vsp::kVsaSc, 9);
    vsp::member(5, vsp::kInstance, 5);
    vsp::member(5, vsp::kInstance, 6);
    vsp::member(5, vsp::kInstance, 9);
    vsp::servicePack(4, "SP20");
    vsp::servicePack(5, "20");
    vsp::servicePack(9, "16b");
    vsp::servicePack(6, "99999999999");  // beyond 32 bits: the largest value
    std::vector<IdIdItem> proxies;
    EvLogCapture log;
    ASSERT_TRUE(app.getVSAProxyInfo(12, vsa(), proxies));
    ASSERT_EQ(4u, proxies.size());
    // Pairs come sorted by client id: "SP20" reads as 0, "16b" as 16 from its leading digits, the
    // 11-digit text as 2147483647, and 9, listed on both levels, appears once.
    const int expected[][2] = {{4, 0}, {5, 20}, {6, 2147483647}, {9, 16}};
    for (size_t i = 0; i < proxies.size(); ++i) {
        EXPECT_EQ(expected[i][0], proxies[i].first);
        EXPECT_EQ(expected[i][1], proxies[i].second);
    }
    EXPECT_NE(nullptr, findLine(log, "getVSAProxyInfo called with clientId [300] for jobId[12]")) << allLines(log);
    const EvLogRecord* row = findLine(log, "getVSAProxyInfo got proxy clientId [4] with service pack info [SP20] for jobId[12]");
    ASSERT_NE(nullptr, row) << allLines(log);
    EXPECT_EQ(5, row->level);

    // An empty text gives no pair; the rows are appended to what was there.
    cfg::sql("DELETE FROM APP_ClientProp WHERE componentNameId = 4");
    // The list starts with {1,1}; after 4's row is deleted only 5, 6 and 9 are appended, giving
    // four entries with the old pair first.
    proxies.assign(1, IdIdItem{1, 1});
    ASSERT_TRUE(app.getVSAProxyInfo(12, vsa(), proxies));
    EXPECT_EQ(4u, proxies.size());
    EXPECT_EQ(1, proxies[0].first);
    EXPECT_EQ(5, proxies[1].first);
}

TEST_P(VSAServicePacks, OlderOrAtLeastThatNew)
{
    vsp::member(7, vsp::kVsaSc, 4);
    vsp::member(7, vsp::kVsaSc, 5);
    vsp::servicePack(4, "16");
    vsp::servicePack(5, "20");
    EvLogCapture log;
    // Asking for older than 20 finds proxy 4 at 16; asking for at least 20 then finds 5.
    EXPECT_TRUE(app.doesVSAClientHaveProxyWithDifferentSP(12, 20, vsa(), true));
    EXPECT_NE(nullptr, findLine(log, "Found proxy client [4] on VSA client [300] with older version [16] than [20] for jobId[12]"))
        << allLines(log);
    EXPECT_TRUE(app.doesVSAClientHaveProxyWithDifferentSP(12, 20, vsa(), false));
    EXPECT_NE(nullptr, findLine(log, "Found proxy client [5] on VSA client [300] with latest version for jobId[12]"))
        << allLines(log);
    // No proxy is below 16, and none reaches 21.
    EXPECT_FALSE(app.doesVSAClientHaveProxyWithDifferentSP(12, 16, vsa(), true));
    EXPECT_FALSE(app.doesVSAClientHaveProxyWithDifferentSP(12, 21, vsa(), false));
    // Taken as unsigned: a service pack of 0 is never newer than anything.
    EXPECT_TRUE(app.doesVSAClientHaveProxyWithDifferentSP(12, 0, vsa(), false));
}

TEST_P(VSAServicePacks, AFailedReadIsAFailureNotAShortList)
{
    vsp::member(7, vsp::kVsaSc, 4);
    vsp::member(7, vsp::kVsaSc, 5);
    vsp::servicePack(4, "20");
    vsp::servicePack(5, "16");
    // The second fetch fails: the first proxy was read, the older one not.
    kmdb::injectFault(kmdb::FaultKind::Read, "AppGetVSAProxiesVersionInfo", DB_STORAGE, 1, 1);
    std::vector<IdIdItem> proxies;
    EvLogCapture log;
    // The read fails after the first row: false is returned, but proxy 4, read before the fault,
    // stays in the list.
    EXPECT_FALSE(app.getVSAProxyInfo(12, vsa(), proxies));
    ASSERT_EQ(1u, proxies.size());
    EXPECT_EQ(4, proxies[0].first);
    bool found = false;
    for (const EvLogRecord& r : log.records()) {
        found = found || r.text.rfind("Error : Failed to read the proxies of client [300] from "
                                      "AppGetVSAProxiesVersionInfo. ErrorCode [1002]. ErrorString[",
                                      0) == 0;
    }
    EXPECT_TRUE(found) << allLines(log);
    // So no decision is taken on the part that was read.
    kmdb::injectFault(kmdb::FaultKind::Read, "AppGetVSAProxiesVersionInfo", DB_STORAGE, 1, 1);
    // Proxy 4 at 20 was read and would pass a minimum of 17, yet the failed read makes the answer
    // false.
    EXPECT_FALSE(app.doesVSAClientHaveProxyWithDifferentSP(12, 17, vsa(), false));
    kmdb::injectFault(kmdb::FaultKind::Read, "AppGetVSAProxiesVersionInfo", DB_STORAGE);
    // This fault stops only this call, as the next one, with no fault set, succeeds.
    EXPECT_FALSE(app.doesVSAClientHaveProxyWithDifferentSP(12, 20, vsa(), true));
    // Read to the end, the older proxy answers.
    EXPECT_TRUE(app.doesVSAClientHaveProxyWithDifferentSP(12, 20, vsa(), true));
}

}  // namespace
