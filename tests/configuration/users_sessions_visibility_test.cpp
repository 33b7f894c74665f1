// SDK sessions to users, and the user-visibility entry point loaded from the
// platform's library folder.
#include "support/HistoryFixture.h"

#include "Db/Proc/FSDK_GetSessionInfo.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/library/CFeLibrary.h"
#include "platform/log/EvLogCapture.h"
#include "platform/sdk/FSDKToken.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kGoodGuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
// kZeroUserGuid's session belongs to user 0, kUnknownGuid has no session row, and kQuotedGuid
// contains a single quote.
const char* const kZeroUserGuid = "0B2C9E3A-1111-4A4A-9C9C-0000000000AA";
const char* const kUnknownGuid = "DEADBEEF-2222-4B4B-8D8D-123456789ABC";
const char* const kQuotedGuid = "it's-a-session-guid";

// The tokens the test's checker knows, and the GUIDs they stand for.
const std::map<std::string, std::string>& tokenGuids()
{
    // A function-local static, built once on first call and shared by every test.
    static const std::map<std::string, std::string> guids = {
        {"tok-good-0123456789abcdef", kGoodGuid},
        {"tok-zero-0123456789abcdef", kZeroUserGuid},
        {"tok-unknown-0123456789abcdef", kUnknownGuid},
    };
    return guids;
}

class SessionsTest : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // The central server's host name is what the checker is asked with. Deleting KMGlobalParam
        // below removes it.
        ASSERT_EQ(0, setLocalConfig(KMPI_CENTRAL_SERVER_KEY, KMPI_HOST_NAME, "central.corp.example"));
        // User 3 has a password and salt, so the log checks have secrets to look for.
        sql("INSERT INTO UMUsers (id, name, login, userGuid, password, salt) VALUES "
            "(3, 'Alice', 'alice', 'U-GUID-3', 'secret-hash', 'secret-salt')");
        session(kGoodGuid, 3);
        session(kZeroUserGuid, 0);
        session(kQuotedGuid, 3);
        // The checker records each host and token it is asked for. "tok-error" fails with code
        // 0x1234, logged as 4660. Tokens not in the map return 0 without setting valid. Known
        // tokens get their session GUID and valid set to true.
        setFSDKTokenChecker([this](const char* host, const char* token, _FSDKTokenFileContents& contents, bool& valid) {
            hostsAsked.push_back(host);
            tokensAsked.push_back(token);
            if (std::strcmp(token, "tok-error") == 0)
                return 0x1234UL;
            const auto found = tokenGuids().find(token);
            if (found == tokenGuids().end())
                return 0UL;  // answered: not a valid token
            std::snprintf(contents.sessionGuid, sizeof contents.sessionGuid, "%s", found->second.c_str());
            valid = true;
            return 0UL;
        });
    }
    void TearDown() override
    {
        // The checker captures this, so it is removed before the fixture goes away and no later
        // test can call into it.
        setFSDKTokenChecker(nullptr);
        DbModeTest::TearDown();
    }
    void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }
    void session(const std::string& guid, int userId)
    {
        std::string quoted;
        // Each single quote is doubled so the GUID can sit inside a SQL string literal.
        for (char c : guid)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        // The host, times and location are fixed; the session procedure test reads them back.
        sql("INSERT INTO UMSessions (sessionGuid, userId, clientHostName, lastAccessTime, timeout, lastLocation) "
            "VALUES ('" + quoted + "', " + std::to_string(userId) + ", 'sdkhost', 1700000000, 1800, '/api')");
    }
    // No line shows a credential whole.
    static void expectMasked(const EvLogCapture& capture, const std::vector<std::string>& secrets)
    {
        // Every captured line is searched for every secret.
        for (const EvLogRecord& r : capture.records())
            for (const std::string& s : secrets)
                EXPECT_EQ(std::string::npos, r.text.find(s)) << r.text;
    }
    std::vector<std::string> hostsAsked, tokensAsked;
    KMManageDBForJM db;
};

const std::string kValidate = "KMManageDBForJM::ValidateFSDKTokenAndGetUserID() ";

TEST_P(SessionsTest, ATokenIsValidatedAndItsSessionNamesTheUser)
{
    struct Case {
        const char* what;
        const char* token;
        bool result;
        // 99 marks the caller's value left untouched. Id 0 shows a value written even though the
        // call fails.
        int userId;              // after the call; 99 is the caller's value
        bool checked;            // the platform check was asked
        std::string lastLine;
    };
    // Null and empty tokens never reach the checker, but " " does. A token the checker refuses
    // logs error code 0. A session of user 0 counts as failure. Tokens and GUIDs are logged as
    // their first four characters plus "****".
    const Case cases[] = {
        {"valid", "tok-good-0123456789abcdef", true, 3, true, kValidate + "UserID from FSDK token [tok-****] is [3]"},
        {"null", nullptr, false, 99, false, kValidate + "Invalid FSDK token passed"},
        {"empty", "", false, 99, false, kValidate + "Invalid FSDK token passed"},
        {"one blank is passed on", " ", false, 99, true, kValidate + "Failed to validate SFDK token, ErrorCode [0]"},
        {"refused", "tok-other", false, 99, true, kValidate + "Failed to validate SFDK token, ErrorCode [0]"},
        {"check failed", "tok-error", false, 99, true, kValidate + "Failed to validate SFDK token, ErrorCode [4660]"},
        {"unknown session", "tok-unknown-0123456789abcdef", false, 99, true,
         kValidate + "failed to get userID for GUID [DEAD****]"},
        {"session of user 0", "tok-zero-0123456789abcdef", false, 0, true,
         kValidate + "failed to get userID for GUID [0B2C****]"},
    };
    for (const Case& c : cases) {
        tokensAsked.clear();
        hostsAsked.clear();
        int userId = 99;
        EvLogCapture capture;
        // The third argument is passed as null in every call here.
        EXPECT_EQ(c.result, db.ValidateFSDKTokenAndGetUserID(c.token, userId, nullptr)) << c.what;
        EXPECT_EQ(c.userId, userId) << c.what;
        EXPECT_EQ(c.checked ? 1u : 0u, tokensAsked.size()) << c.what;
        if (c.checked) {
            EXPECT_EQ(c.token, tokensAsked[0]) << c.what;
            EXPECT_EQ("central.corp.example", hostsAsked[0]) << c.what;
        }
        ASSERT_FALSE(capture.empty()) << c.what;
        // Only the last line is compared; earlier lines are checked below for tag, job id and
        // masking.
        EXPECT_EQ(c.lastLine, capture.records().back().text) << c.what << "\n" << allLines(capture);
        for (const EvLogRecord& r : capture.records()) {
            EXPECT_EQ("Database  ", r.tag) << r.text;
            EXPECT_EQ(0, r.jobId) << r.text;
        }
        expectMasked(capture, {"tok-good-0123456789abcdef", "tok-zero-0123456789abcdef",
                               "tok-unknown-0123456789abcdef", kGoodGuid, kZeroUserGuid, kUnknownGuid, "6F9619FF-"});
    }
}

TEST_P(SessionsTest, TheValidLinesOfATokenAreAtLevelFive)
{
    int userId = 0;
    EvLogCapture capture;
    ASSERT_TRUE(db.ValidateFSDKTokenAndGetUserID("tok-good-0123456789abcdef", userId, nullptr));
    // A valid token logs three lines: the received token, the GUID, and the user id seen in the
    // earlier test. Each is at level 5.
    ASSERT_EQ(3u, capture.size()) << allLines(capture);
    EXPECT_EQ(kValidate + "Received FSDK Token [tok-****]", capture.records()[0].text);
    EXPECT_EQ(kValidate + "GUID is [6F96****]", capture.records()[1].text);
    for (const EvLogRecord& r : capture.records())
        EXPECT_EQ(5, r.level) << r.text;
}

TEST_P(SessionsTest, WithoutTheCentralServersNameNoTokenIsChecked)
{
    // Deleting KMGlobalParam removes the host name, so the call fails before asking the checker.
    sql("DELETE FROM KMGlobalParam");
    int userId = 99;
    EvLogCapture capture;
    EXPECT_FALSE(db.ValidateFSDKTokenAndGetUserID("tok-good-0123456789abcdef", userId, nullptr));
    EXPECT_TRUE(tokensAsked.empty());
    EXPECT_EQ(kValidate + "Failed to get tarvexserver hostname from registry", capture.records().back().text);
}

TEST_P(SessionsTest, WithoutACheckerEveryTokenIsRefused)
{
    setFSDKTokenChecker(nullptr);
    int userId = 99;
    EvLogCapture capture;
    EXPECT_FALSE(db.ValidateFSDKTokenAndGetUserID("tok-good-0123456789abcdef", userId, nullptr));
    EXPECT_EQ(99, userId);
    // With no checker, the failure code is FSDK_NO_CHECKER.
    EXPECT_EQ(kValidate + "Failed to validate SFDK token, ErrorCode [" + std::to_string(FSDK_NO_CHECKER) + "]",
              capture.records().back().text);
}

TEST_P(SessionsTest, SessionGuidsAreLookedUpAsValues)
{
    const std::string get = "KMManageDBForJM::GetUserIdFromSessionGUID() ";
    struct Case {
        const char* guid;
        bool result;
        int userId;
        const char* line;  // null: nothing logged
    };
    // GUIDs match without regard to case, and a session of user 0 is found here with result true.
    // Text with quotes is a value, not SQL. A miss logs error code 1 and masks all but four
    // characters, so "" shows only "****".
    const Case cases[] = {
        {kGoodGuid, true, 3, nullptr},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", true, 3, nullptr},  // GUIDs compare without case
        {kZeroUserGuid, true, 0, nullptr},
        {kQuotedGuid, true, 3, nullptr},
        {kUnknownGuid, false, 99, "failed to get userID for GUID [DEAD****], ErrorCode [1]"},
        {"x' OR '1'='1", false, 99, "failed to get userID for GUID [x' O****], ErrorCode [1]"},
        {"", false, 99, "failed to get userID for GUID [****], ErrorCode [1]"},
    };
    for (const Case& c : cases) {
        int userId = 99;
        EvLogCapture capture;
        EXPECT_EQ(c.result, db.GetUserIdFromSessionGUID(c.guid, userId)) << c.guid;
        EXPECT_EQ(c.userId, userId) << c.guid;
        if (c.line) {
            ASSERT_EQ(1u, capture.size()) << c.guid;
            EXPECT_EQ(get + c.line, capture.records()[0].text);
        } else {
            EXPECT_TRUE(capture.empty()) << allLines(capture);
        }
    }
    // One holding a NUL names no session, not the session of its first part.
    int userId = 99;
    // The NUL is part of the std::string, so the lookup takes the whole text, not the part before
    // the NUL.
    EXPECT_FALSE(db.GetUserIdFromSessionGUID(std::string(kGoodGuid) + '\0' + "x", userId));
    EXPECT_EQ(99, userId);
}

TEST_P(SessionsTest, TheSessionProcedureAnswersTheSessionAndItsUser)
{
    FSDK_GetSessionInfo proc(nullptr);
    // The GUID is the lookup key; the other two arguments are fixed for this call.
    proc.setValues(kGoodGuid, 1, "");
    // getOneRow returns 0 when one row is read.
    ASSERT_EQ(0, getOneRow(&proc, false, -1, 0));
    const FSDK_GetSessionInfo_t& r = *proc.getDataPtr();
    EXPECT_EQ(0, r.errorCode);
    EXPECT_EQ(3, r.userId);
    EXPECT_STREQ("Alice", r.userName);
    EXPECT_STREQ("U-GUID-3", r.userGuid);
    EXPECT_STREQ("sdkhost", r.clientHostName);
    EXPECT_EQ(1700000000, r.lastAccessTime);
    EXPECT_EQ(1800, r.timeout);
    EXPECT_STREQ("/api", r.lastLocation);
}

TEST_P(SessionsTest, ADatabaseErrorIsToldApartInTheLogOnly)
{
    sql("DROP TABLE UMSessions");
    int userId = 99;
    EvLogCapture capture;
    // On a database error the result is false and userId is untouched, just as for a missing
    // session. Only the log tells the two apart.
    EXPECT_FALSE(db.GetUserIdFromSessionGUID(kGoodGuid, userId));
    EXPECT_EQ(99, userId);
    ASSERT_EQ(1u, capture.size());
    const std::string& text = capture.records()[0].text;
    EXPECT_EQ(0u, text.rfind("KMManageDBForJM::GetUserIdFromSessionGUID() DB error [", 0)) << text;
    // The GUID in the error line is masked like the others.
    EXPECT_NE(std::string::npos, text.find("] occurred while extracting UserID from GUID [6F96****]")) << text;
    expectMasked(capture, {kGoodGuid});
}

INSTANTIATE_TEST_SUITE_P(Modes, SessionsTest, ::testing::Values(1, 0), modeName);

// ---- the visibility entry point ----

// Builds lib<KmUserVisibility>.so in folder from C source; false when no C
// compiler is at hand.
bool buildVisibilityLibrary(const std::string& folder, const std::string& source)
{
    // The source file goes into the folder; the compiled library is named lib +
    // JM_USER_VISIBILITY_LIBRARY + .so.
    const std::string src = folder + "/visibility.c";
    std::ofstream(src) << source;
    // Compiler output is discarded; system() returning 0 counts as success.
    const std::string command = "cc -shared -fPIC -o '" + folder + "/lib" + JM_USER_VISIBILITY_LIBRARY + ".so' '" + src +
                                "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The answer user * 10 + entity identifies its inputs: (4, 2) gives 42, (1, 7) gives 17 and (9, 0)
// gives 90.
const char* const kAnswering =
    "int canUserSeeAll(unsigned long long user, unsigned long long entity) { return (int)(user * 10 + entity); }\n";
const char* const kWithoutEntryPoint = "int somethingElse(void) { return 1; }\n";

// True when cc runs; the tests that build libraries skip themselves otherwise.
bool compilerAvailable() { return std::system("cc --version >/dev/null 2>&1") == 0; }

// In a fresh process: the entry point is resolved once, after failures that
// leave it unset, and kept.
std::string loadsOnFirstSuccessAndKeepsTheEntryPoint()
{
    Verdict v;
    // missing stays empty. noEntry gets a library without canUserSeeAll, and good gets one with
    // it.
    const std::string missing = makeTempFolder(), noEntry = makeTempFolder(), good = makeTempFolder();
    if (!buildVisibilityLibrary(noEntry, kWithoutEntryPoint) || !buildVisibilityLibrary(good, kAnswering))
        return "cannot build the test libraries";
    KMManageDBForJM db;
    const std::string file = std::string("lib") + JM_USER_VISIBILITY_LIBRARY + ".so";
    struct Step {
        const char* what;
        std::string folder;
        int answer;
        std::string lineStart;  // empty: nothing logged
    };
    // While unresolved, canUserSeeAll answers 0 and logs once per call. An empty or relative
    // folder logs the bare library name, and a missing file logs the full path. Once resolved, no
    // folder change matters and nothing more is logged.
    const Step steps[] = {
        {"no library folder", "", 0, std::string("LoadLibrary(") + JM_USER_VISIBILITY_LIBRARY + ") failed! Err="},
        {"relative folder", "lib", 0, std::string("LoadLibrary(") + JM_USER_VISIBILITY_LIBRARY + ") failed! Err="},
        {"no file", missing, 0, "LoadLibrary(" + missing + "/" + file + ") failed! Err="},
        {"no entry point", noEntry, 0, "GetAddress(canUserSeeAll) failed! Err="},
        {"loads", good, 42, ""},
        {"kept", missing, 42, ""},
    };
    for (const Step& s : steps) {
        // The folder is changed before each step; the entry point is looked up again only while
        // still unset.
        CFeLibrary::setLibraryFolder(s.folder);
        EvLogCapture capture;
        v.equal(s.what, s.answer, db.canUserSeeAll(4, 2));
        if (s.lineStart.empty()) {
            v.equal((std::string(s.what) + " lines").c_str(), size_t{0}, capture.size());
        } else if (capture.size() != 1 || capture.records()[0].text.rfind(s.lineStart, 0) != 0 ||
                   capture.records()[0].tag != "JM Stats  ") {
            v.fail(std::string(s.what) + ": " + allLines(capture));
        }
    }
    // Kept loaded: the file may go.
    removeFolder(good);
    // The good library's folder is gone, yet the entry point still answers 1 * 10 + 7.
    v.equal("after the file went", 17, db.canUserSeeAll(1, 7));
    // A fresh facade answers at once, so the resolved entry point is shared by all facades in the
    // process.
    v.equal("another facade", 90, KMManageDBForJM().canUserSeeAll(9, 0));
    removeFolder(missing);
    removeFolder(noEntry);
    return v.text();
}

// In a fresh process: threads that find the entry point unset at once all
// resolve it and answer.
std::string threadsResolveTheEntryPointTogether()
{
    const std::string folder = makeTempFolder();
    if (!buildVisibilityLibrary(folder, kAnswering))
        return "cannot build the test library";
    CFeLibrary::setLibraryFolder(folder);
    constexpr int kThreads = 8;
    // -1 remains in a slot whose thread saw a wrong answer. Each thread writes only its own slot,
    // and join orders those writes before they are read.
    std::vector<int> answers(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&answers, i] {
            KMManageDBForJM db;
            // 50 rounds per thread; one wrong answer ends the thread without recording.
            for (int round = 0; round < 50; ++round)
                if (db.canUserSeeAll(static_cast<unsigned long long>(i), 3) != i * 10 + 3)
                    return;
            answers[i] = i * 10 + 3;
        });
    for (std::thread& t : threads)
        t.join();
    removeFolder(folder);
    Verdict v;
    for (int i = 0; i < kThreads; ++i)
        v.equal(("thread " + std::to_string(i)).c_str(), i * 10 + 3, answers[i]);
    return v.text();
}

TEST(UserVisibility, LoadsOnFirstSuccessAndKeepsTheEntryPoint)
{
    if (!compilerAvailable())
        GTEST_SKIP() << "no C compiler to build the test library";
    // The entry point stays resolved within a process, so the check must start in a new one for
    // the first calls to find it unset.
    EXPECT_IN_FRESH_PROCESS(loadsOnFirstSuccessAndKeepsTheEntryPoint);
}

TEST(UserVisibility, ThreadsResolveTheEntryPointTogether)
{
    if (!compilerAvailable())
        GTEST_SKIP() << "no C compiler to build the test library";
    EXPECT_IN_FRESH_PROCESS(threadsResolveTheEntryPointTogether);
}

TEST(UserVisibility, LibraryNamesStayInTheLibraryFolder)
{
    // The folder's trailing slash does not double in the built path.
    CFeLibrary::setLibraryFolder("/opt/jm/lib/");
    struct Case {
        const char* name;
        bool ok;
        const char* file;
    };
    // Names with "..", with "/" or empty are refused, and file is left empty. Letters, digits, '_'
    // and '-' pass.
    const Case cases[] = {
        {"KmUserVisibility", true, "/opt/jm/lib/libKmUserVisibility.so"},
        {"Km_User-2", true, "/opt/jm/lib/libKm_User-2.so"},
        {"../evil", false, ""},
        {"a/b", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string file;
        const CFeError e = CFeLibrary::GetLibraryNameForName(c.name, file);
        EXPECT_EQ(c.ok, !e.IsError()) << c.name;
        EXPECT_EQ(c.file, file) << c.name;
    }
    // With no folder set, loading a bare name fails rather than searching for it, and no address
    // can be taken before a load.
    CFeLibrary::setLibraryFolder("");
    CFeLibrary loader(true);
    EXPECT_TRUE(loader.Load("libc.so.6", true).IsError()) << "a bare name is never searched for";
    void* address = nullptr;
    EXPECT_TRUE(loader.GetAddress("canUserSeeAll", address).IsError()) << "nothing loaded";
}

}  // namespace
