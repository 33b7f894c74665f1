// The identity of the local zorbit: the process-wide caches (each case in a
// fresh process, where nothing has been read yet), zorbit numbers, zorbits
// by name and by application, and the central server's client name.
#include "support/JmTestSupport.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"

#include <atomic>
#include <thread>
#include <vector>

// ---- the local zorbit's id, read once per process ----

TEST(DefaultZorbit, FirstReadIsKeptForTheProcess)
{
    // Runs in a new process, so the process-wide zorbit id has not been read yet. The checks are
    // gathered in a Verdict, and its text is returned from the lambda.
    EXPECT_IN_FRESH_PROCESS([] {
        ScopedDatabase db;
        Verdict v(db.problem());
        EvEventRecorder::clear();
        v.equal("setting", 0, setLocalZorbitId("2"));
        // The facade's cache is still 0 here. The first JMAppMgr read fills it as well, as the
        // later "facade cache" check of 2 shows.
        v.equal("facade cache before any read", 0LL, KMManageDBForJM::defaultZorbitId.load());
        v.equal("first read", 2, JMAppMgr::getDefaultZorbitID());
        // A later change of the configuration is not read again...
        v.equal("setting", 0, setLocalZorbitId("7"));
        // The configuration now says 7, but the value read first, 2, is returned for the rest of
        // the process.
        v.equal("second read", 2, JMAppMgr::getDefaultZorbitID());
        v.equal("database facade", 2LL, KMManageDBForJM::getDefaultZorbitID());
        v.equal("facade cache", 2LL, KMManageDBForJM::defaultZorbitId.load());
        // ...but the uncached read sees it.
        JMAppMgr mgr;
        // The instance method reads the configuration on every call, so it sees 7.
        v.equal("uncached read", 7, mgr.getZorbitID());
        v.equal("events", 0, countEvents(kZorbitIdUnavailable));
        return v.text();
    });
}

TEST(DefaultZorbit, AMissingIdIsOneEventAndMinusOneForGood)
{
    EXPECT_IN_FRESH_PROCESS([] {
        ScopedDatabase db;
        Verdict v(db.problem());
        EvEventRecorder::clear();
        // With no local zorbit configured, the first read gives -1 and raises one Major event,
        // with job and argument both 0.
        v.equal("first read", -1, JMAppMgr::getDefaultZorbitID());
        const std::vector<EvRecordedEvent> events = EvEventRecorder::events();
        v.equal("events", size_t(1), events.size());
        if (!events.empty()) {
            v.equal("id", kZorbitIdUnavailable, events[0].id);
            v.equal("major", int(EvSeverity::Major), int(events[0].severity));
            v.equal("job", 0LL, events[0].jobId);
            v.equal("argument", 0LL, events[0].argument);
        }
        // Configured afterwards: the process keeps -1 and raises nothing more.
        v.equal("setting", 0, setLocalZorbitId("2"));
        // A -1 is kept like any other value. Setting the id to 2 later changes nothing, and
        // neither entry point raises another event.
        v.equal("later read", -1, JMAppMgr::getDefaultZorbitID());
        v.equal("database facade", -1LL, KMManageDBForJM::getDefaultZorbitID());
        v.equal("database facade again", -1LL, KMManageDBForJM::getDefaultZorbitID());
        v.equal("events after", size_t(1), EvEventRecorder::events().size());
        return v.text();
    });
}

TEST(DefaultZorbit, ThreadsMakingTheFirstCallTogetherReadOnce)
{
    EXPECT_IN_FRESH_PROCESS([] {
        ScopedDatabase db;
        Verdict v(db.problem());
        EvEventRecorder::clear();
        std::atomic<bool> go{false};
        std::vector<long long> seen(16, 0);
        std::vector<std::thread> threads;
        // Sixteen threads wait on go so that their first calls start together. Odd threads ask
        // JMAppMgr and even threads ask the facade. One event in all shows the configuration was
        // read once for both.
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                seen[t] = t % 2 ? JMAppMgr::getDefaultZorbitID() : KMManageDBForJM::getDefaultZorbitID();
            });
        go = true;
        for (std::thread& th : threads)
            th.join();
        for (long long id : seen)
            v.equal("id", -1LL, id);
        v.equal("events", 1, countEvents(kZorbitIdUnavailable));
        return v.text();
    });
}

TEST(ProcessState, ExportedValuesBeforeAnyCall)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Verdict v;
        // Before any call, the ready status is 1, the process id is 0, the zorbit id is 0 (not yet
        // read) and the zorbit number is -1 (unknown).
        v.equal("ready status", 1, int(g_JMReadyStatus.load()));
        v.equal("process id", 0u, g_JMprocessId.load());
        v.equal("zorbit id", 0LL, KMManageDBForJM::defaultZorbitId.load());
        v.equal("zorbit number", -1LL, KMManageDBForJM::defaultZorbitNumber.load());
        return v.text();
    });
}

TEST(DefaultZorbit, UncachedReadRaisesOnEveryMissingId)
{
    // This test runs in the test process itself, because the uncached read does not depend on
    // whether the cache was filled.
    ScopedDatabase db;
    ASSERT_EQ("", db.problem());
    EvEventRecorder::clear();
    JMAppMgr mgr;
    EXPECT_EQ(-1, mgr.getZorbitID());
    EXPECT_EQ(-1, mgr.getZorbitID());
    EXPECT_EQ(2, countEvents(kZorbitIdUnavailable));
    const struct {
        const char* value;
        int id;
    } cases[] = {{"2", 2}, {"0", -1}, {"not a number", -1}, {"12", 12}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, setLocalZorbitId(c.value));
        EXPECT_EQ(c.id, mgr.getZorbitID()) << c.value;
    }
    EXPECT_EQ(4, countEvents(kZorbitIdUnavailable));
}

// ---- zorbit numbers ----

class ZorbitNumber : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // defaultZorbitNumber is shared by the whole process, so it is reset to -1 before and
        // after each case to keep one case's cached number out of the next. Zorbit 2 has number 5
        // and zorbit 7 has number 3.
        KMManageDBForJM::defaultZorbitNumber = -1;
        exec("INSERT INTO APP_Zorbit (id, number, aliasName, type) VALUES (2, 5, 'Local', 1), (7, 3, 'Far', 4)");
    }
    void TearDown() override
    {
        KMManageDBForJM::defaultZorbitNumber = -1;
        DbModeTest::TearDown();
    }
};
// Every ZorbitNumber case runs twice, with mode 1 and mode 0, and modeName names the two
// instances.
INSTANTIATE_TEST_SUITE_P(Modes, ZorbitNumber, ::testing::Values(1, 0), modeName);

TEST_P(ZorbitNumber, TheLocalNumberIsKeptOncePositive)
{
    KMManageDBForJM db;
    long number = 0;
    // The first argument is the job id that goes into the log line. A found zorbit returns 1,
    // writes number, and here also caches 5.
    ASSERT_EQ(1, db.getZorbitNumber(11, number, 2));
    EXPECT_EQ(5, number);
    EXPECT_EQ(5, KMManageDBForJM::defaultZorbitNumber.load());
    // Kept: a change of the row is not read again.
    exec("UPDATE APP_Zorbit SET number = 9 WHERE id = 2");
    number = 0;
    ASSERT_EQ(1, db.getZorbitNumber(11, number, 2));
    // The row now says 9, but the cached 5 is returned without reading it.
    EXPECT_EQ(5, number);
}

TEST_P(ZorbitNumber, ANumberOfZeroIsStoredButNotUsed)
{
    exec("UPDATE APP_Zorbit SET number = 0 WHERE id = 2");
    KMManageDBForJM db;
    long number = -5;
    ASSERT_EQ(1, db.getZorbitNumber(11, number, 2));
    EXPECT_EQ(0, number);
    // A number of 0 is written to the cache, but the cache is used only when it is positive, so
    // the next call reads the row again and gets 9.
    EXPECT_EQ(0, KMManageDBForJM::defaultZorbitNumber.load());
    exec("UPDATE APP_Zorbit SET number = 9 WHERE id = 2");
    ASSERT_EQ(1, db.getZorbitNumber(11, number, 2));
    EXPECT_EQ(9, number) << "read again";
}

TEST_P(ZorbitNumber, OtherZorbitsAreReadEveryTimeAndNotKept)
{
    KMManageDBForJM db;
    long number = 0;
    ASSERT_EQ(1, db.getZorbitNumber(11, number, 7));
    EXPECT_EQ(3, number);
    // Numbers of other zorbits go only to the caller and leave the cache at -1.
    EXPECT_EQ(-1, KMManageDBForJM::defaultZorbitNumber.load());
    exec("UPDATE APP_Zorbit SET number = 4 WHERE id = 7");
    ASSERT_EQ(1, db.getZorbitNumber(11, number, 7));
    EXPECT_EQ(4, number);
}

TEST_P(ZorbitNumber, AMissingZorbitIsOneLogLineAndNoNumber)
{
    KMManageDBForJM db;
    long number = 42;
    EvLogCapture capture;
    EXPECT_EQ(0, db.getZorbitNumber(77, number, 8));
    // A missing zorbit returns 0, leaves number as it was (42) and writes one line that carries
    // job id 77.
    EXPECT_EQ(42, number);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(77, capture.records()[0].jobId);
    EXPECT_EQ("Failed to get zorbit number id for job error=" + DBtable::getErrorStr(100), capture.records()[0].text);

    // A database error: the same line with the database's text.
    exec("DROP TABLE APP_Zorbit");
    capture.clear();
    // The same failure path also handles a database error: 0 returned, number untouched, one line.
    EXPECT_EQ(0, db.getZorbitNumber(78, number, 7));
    EXPECT_EQ(42, number);
    ASSERT_EQ(1u, capture.size());
    EXPECT_NE(std::string::npos, capture.records()[0].text.find("APP_Zorbit")) << capture.records()[0].text;
    EXPECT_EQ(0u, capture.records()[0].text.find("Failed to get zorbit number id for job error="));
}

TEST(ZorbitNumberLocal, ZeroMeansTheLocalZorbitAndFillsTheCache)
{
    EXPECT_IN_FRESH_PROCESS([] {
        ScopedDatabase db;
        Verdict v(db.problem());
        v.equal("setting", 0, setLocalZorbitId("2"));
        if (std::string e = runSql("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 5, 'Local')"); !e.empty())
            v.fail(e);
        KMManageDBForJM facade;
        long number = 0;
        // Zorbit id 0 stands for the local zorbit, configured here as 2. Its number 5 fills the
        // cache, so the later call for zorbit 2 gets 5 even after every row is deleted.
        v.equal("result", 1, facade.getZorbitNumber(1, number, 0));
        v.equal("number", 5L, number);
        v.equal("cache", 5LL, KMManageDBForJM::defaultZorbitNumber.load());
        // The next call for zorbit 2 does not read: the row is gone.
        if (std::string e = runSql("DELETE FROM APP_Zorbit"); !e.empty())
            v.fail(e);
        number = 0;
        v.equal("cached result", 1, facade.getZorbitNumber(1, number, 2));
        v.equal("cached number", 5L, number);
        return v.text();
    });
}

// ---- zorbits by name and by application ----

class ZorbitLookups : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // 'Far''s' is SQL quoting for the name Far's. Application 100 came from zorbit 7, 101 has
        // origin 0, and 102 points at zorbit 9, which has no row.
        exec("INSERT INTO APP_Zorbit (id, number, aliasName, type) VALUES (2, 5, 'Local', 1), (7, 3, 'Far''s', 4)");
        exec("INSERT INTO APP_Application (id, clientId, origZBId) VALUES (100, 1, 7), (101, 1, 0), (102, 1, 9)");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, ZorbitLookups, ::testing::Values(1, 0), modeName);

TEST_P(ZorbitLookups, ZorbitByName)
{
    JMAppMgr mgr;
    EvLogCapture capture;
    unsigned long id = 99;
    // "far's" matches the stored "Far's" despite the case difference. A failed lookup sets id to
    // 0.
    EXPECT_TRUE(mgr.getZorbitID("far's", &id));
    EXPECT_EQ(7u, id);
    EXPECT_FALSE(mgr.getZorbitID("nowhere", &id));
    EXPECT_EQ(0u, id);
    // Text built to look like an always-true SQL condition matches no zorbit, which shows the name
    // is compared as a plain value.
    EXPECT_FALSE(mgr.getZorbitID("x' OR '1'='1", &id)) << "a name stays a name";
    EXPECT_TRUE(capture.empty());
}

TEST_P(ZorbitLookups, TheZorbitThatOwnsAnApplication)
{
    JMAppMgr mgr;
    const struct {
        int appId;
        bool found;
        unsigned long zorbitId;
        int zorbitType;
    } cases[] = {
        {100, true, 7, 4},   // came from zorbit 7
        {101, true, 2, 1},   // came from no other zorbit: the local one
        {102, false, 0, 0},  // its zorbit has no row
        {555, false, 0, 0},  // no such application
    };
    // Each case starts with marker values in the outputs. A found zorbit overwrites them and logs
    // nothing. A miss keeps them and logs one error line with the application id.
    for (const auto& c : cases) {
        unsigned long zorbitId = 12345;
        int zorbitType = -8;
        EvLogCapture capture;
        EXPECT_EQ(c.found, mgr.getMinableZorbitID(c.appId, zorbitId, zorbitType)) << c.appId;
        if (c.found) {
            EXPECT_EQ(c.zorbitId, zorbitId) << c.appId;
            EXPECT_EQ(c.zorbitType, zorbitType) << c.appId;
            EXPECT_TRUE(capture.empty());
            continue;
        }
        EXPECT_EQ(12345u, zorbitId) << "untouched";
        EXPECT_EQ(-8, zorbitType) << "untouched";
        ASSERT_EQ(1u, capture.size());
        EXPECT_EQ(EvDebug::kErrorLevel, capture.records()[0].level);
        EXPECT_EQ("getMinableZorbitID", capture.records()[0].tag);
        EXPECT_EQ("JMZorbitInfoForAppId returned no rows for appId =" + std::to_string(c.appId),
                  capture.records()[0].text);
    }
}

TEST_P(ZorbitLookups, ADatabaseErrorOfTheApplicationLookupIsLogged)
{
    exec("DROP TABLE APP_Zorbit");
    JMAppMgr mgr;
    unsigned long zorbitId = 1;
    int zorbitType = 1;
    EvLogCapture capture;
    EXPECT_FALSE(mgr.getMinableZorbitID(100, zorbitId, zorbitType));
    ASSERT_EQ(1u, capture.size());
    const std::string& text = capture.records()[0].text;
    // A database error has a different prefix from the "no rows" line, followed by the database's
    // own message naming the dropped table.
    EXPECT_EQ(0u, text.find("Database error encountered when opening proc [JMZorbitInfoForAppId], Error = ["));
    EXPECT_NE(std::string::npos, text.find("APP_Zorbit")) << text;
}

// ---- the central server's client name ----

TEST(CentralServerName, ReadOnEveryCallAndSafeFromManyThreads)
{
    EXPECT_IN_FRESH_PROCESS([] {
        ScopedDatabase db;
        Verdict v(db.problem());
        v.equal("setting", 0, setLocalZorbitId("2"));
        // The local zorbit is 2, and client 2 is named cs-one, the name getTXName is expected to
        // give.
        if (std::string e = runSql("INSERT INTO APP_Client (id, name) VALUES (2, 'cs-one')"); !e.empty())
            v.fail(e);
        // Threads asking at once, while the client is renamed: each call
        // gives one whole name.
        std::atomic<int> odd{0};
        std::vector<std::thread> threads;
        // Six threads, each with its own JMAppMgr, make 300 calls each. Any answer other than one
        // of the two whole names counts as odd.
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                JMAppMgr own;
                for (int i = 0; i < 300; ++i) {
                    const std::string name = own.getTXName();
                    if (name != "cs-one" && name != "cs-two")
                        ++odd;
                }
            });
        // The rename runs while the threads are still asking, so their answers can be either name.
        if (std::string e = runSql("UPDATE APP_Client SET name = 'cs-two' WHERE id = 2"); !e.empty())
            v.fail(e);
        for (std::thread& th : threads)
            th.join();
        v.equal("odd names", 0, odd.load());
        JMAppMgr mgr;
        v.equal("after the rename", std::string("cs-two"), mgr.getTXName());
        // Asking twice after the rename gives cs-two both times, so the name is read on every call
        // rather than kept from the first.
        v.equal("again", std::string("cs-two"), mgr.getTXName());
        // A failed read that throws nothing keeps the last name.
        if (std::string e = runSql("DELETE FROM APP_Client"); !e.empty())
            v.fail(e);
        // With the client row gone the read fails, and the last name read, cs-two, is returned.
        v.equal("client gone", std::string("cs-two"), mgr.getTXName());
        return v.text();
    });
}
