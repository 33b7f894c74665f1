// NAS and NDMP filers: filer kinds, their media agents, pre-emption, and the
// clean-up of a NAS backup on the media agent (through the recording NAS
// services, which reach no real filer).
#include "FilerFixture.h"

#include "objmodel/ConfigProps.h"

#include <thread>

namespace {

namespace ex = kmobj::exprop;

constexpr int kFiler = 40, kMediaAgent = 41, kOtherMediaAgent = 42;
constexpr int kFsSubclient = 4001;

// Fixture that adds the filer, two media agents and one subclient of the filer. The third argument
// of `addSubclient` is the agent type, as the Exchange tests show with type 54.
class NasFilers : public FilerTest {
protected:
    void SetUp() override
    {
        FilerTest::SetUp();
        addClient(kFiler, "filer1", 5);
        addClient(kMediaAgent, "ma1");
        addClient(kOtherMediaAgent, "ma2");
        addSubclient(kFsSubclient, kFiler, 33);
    }
    // Keeps only the recorded NAS calls of one service, in the order they were made, so a test can
    // index them. For example, `kills[0]` is the first kill.
    std::vector<kmnas::NasCall> calls(const std::string& service)
    {
        std::vector<kmnas::NasCall> out;
        for (const kmnas::NasCall& c : kmnas::recordedCalls())
            if (c.service == service)
                out.push_back(c);
        return out;
    }
};
// Instantiates the suite once for each database mode.
DB_MODES(NasFilers);

// Operating systems 29 and 17 answer true without reading the fast-incremental properties. Any
// other system answers by the subclient's properties: level 1 by "Enabled" and level 2 by "For
// Cycle". For example, os 5 at level 1 with enabled "0" and cycle "1" gives false. The other
// setting is ignored in each case.
TEST_P(NasFilers, OlderFilersByOperatingSystemElseByFastIncremental)
{
    struct Case {
        const char* what;
        int osId;
        int level;
        const char* enabled;   // "Fast Incremental Enabled", null: never set
        const char* forCycle;  // "Fast Incremental For Cycle"
        bool expected;
        // Whether the call logged anything, which the test takes as the sign that the properties
        // were read.
        bool readsFastIncremental;
    };
    const Case cases[] = {
        {"os 29", 29, 2, nullptr, nullptr, true, false},
        {"os 17 ignores the settings", 17, 1, "0", "0", true, false},
        {"level 1 asks whether it is enabled", 5, 1, "1", "0", true, true},
        {"level 1 ignores the cycle", 5, 1, "0", "1", false, true},
        {"level 2 asks the current cycle", 5, 2, "1", "0", false, true},
        {"level 2 with the cycle on", 5, 2, "0", "1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The WHERE clause names client 40, which is kFiler. Each case rewrites the filer's
        // operating system.
        sql("UPDATE APP_Client SET simOperatingSystemId = " + std::to_string(c.osId) + " WHERE id = 40");
        // Cleared each case so no property of an earlier case is read.
        sql("DELETE FROM APP_SubClientProp");
        if (c.enabled)
            subclientProp(kFsSubclient, kmobj::prop::kFastIncrementalEnabled, c.enabled, 1);
        if (c.forCycle)
            subclientProp(kFsSubclient, kmobj::prop::kFastIncrementalForCycle, c.forCycle, 1);
        EvLogCapture log;
        EXPECT_EQ(c.expected, mgr.isClientBlueArchOrOlderCelerraFiler(kFiler, kFsSubclient, 9,
                                                                      static_cast<KMBkpLevel>(c.level)));
        // An empty log means the fast-incremental properties were never consulted.
        EXPECT_EQ(c.readsFastIncremental, !log.empty());
    }
    // A client that cannot be read is judged by its subclient's setting.
    subclientProp(kFsSubclient, kmobj::prop::kFastIncrementalEnabled, "1", 1);
    // Client 777 was never added. With "Enabled" set to "1" at level 1, the answer is still true.
    EXPECT_TRUE(mgr.isClientBlueArchOrOlderCelerraFiler(777, kFsSubclient, 9, static_cast<KMBkpLevel>(1)));
}

// A detected id is turned into that client's host name: 41 becomes "ma1.corp". No property, or a
// value of 0, succeeds with an empty name. An unknown id, a non-number or an unknown client fails.
// Every case leaves the name empty or set.
TEST_P(NasFilers, DetectedMediaAgentIsNamedByItsHostName)
{
    struct Case {
        const char* what;
        unsigned long client;
        const char* detected;  // "Detect MA For NDMP", null: never set
        bool result;
        const char* name;      // afterwards
    };
    const Case cases[] = {
        {"none detected", kFiler, nullptr, true, ""},
        {"detected", kFiler, "41", true, "ma1.corp"},
        {"detected 0", kFiler, "0", true, ""},
        {"detected media agent unknown", kFiler, "999", false, ""},
        {"not a number", kFiler, "ma1", false, ""},
        {"no such client (the name is emptied first)", 777, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM APP_ClientProp");
        if (c.detected)
            clientProp(kFiler, ex::kDetectMAForNDMP, c.detected);
        // Starts as "before" so each case shows that the call overwrites it.
        std::string name = "before";
        EXPECT_EQ(c.result, mgr.getDetectMediaAgentForNAS(c.client, name));
        EXPECT_EQ(c.name, name);
    }
}

// Client 0 is refused before any lookup. Unlike client 777, the name is left as it was. A single
// line is logged under the AppManager tag.
TEST_P(NasFilers, DetectedMediaAgentOfClientZeroIsRefused)
{
    std::string name = "kept";
    EvLogCapture log;
    EXPECT_FALSE(mgr.getDetectMediaAgentForNAS(0, name));
    EXPECT_EQ("kept", name);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("expecting client id to be non zero", log.records()[0].text);
    EXPECT_EQ("AppManager", log.records()[0].tag);
}

// Returns the configured "NAS Media Agent" value as stored, not a host name. On failure, the name
// keeps its earlier value.
TEST_P(NasFilers, ConfiguredMediaAgentName)
{
    std::string name = "kept";
    EXPECT_FALSE(mgr.getMediaAgentForNAS(kFiler, name));
    EXPECT_EQ("kept", name);
    clientProp(kFiler, ex::kNASMediaAgent, "ma2");
    EXPECT_TRUE(mgr.getMediaAgentForNAS(kFiler, name));
    EXPECT_EQ("ma2", name);
    EXPECT_FALSE(mgr.getMediaAgentForNAS(777, name));
    EXPECT_EQ("ma2", name);
}

// The script's restartable answer decides the result. An answer of 1 means pre-emptable, 0 or 2
// succeed but are not pre-emptable, and -1 fails. On failure one line naming client 40 is logged
// and the flag is left alone. Each case makes exactly one service call, carrying the filer id and
// the context text.
TEST_P(NasFilers, PreemptableWhenTheFilerCanRestart)
{
    struct Case {
        int restartable;
        bool result;
        bool preemptable;
    };
    const Case cases[] = {{1, true, true}, {0, true, false}, {2, true, false}, {-1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restartable);
        // Clears the recorded calls of earlier cases, so that `asked` holds only this call.
        kmnas::reset();
        kmnas::NasScript script;
        script.restartable = c.restartable;
        kmnas::setScript(script);
        // Starts as true so the -1 case shows that a failure leaves the flag untouched.
        bool preemptable = true;
        EvLogCapture log;
        EXPECT_EQ(c.result, mgr.isNASClientBackupPreemptable(12, kFiler, "ctx-1", preemptable));
        EXPECT_EQ(c.preemptable, preemptable);
        EXPECT_EQ(c.result ? std::vector<std::string>{}
                           : std::vector<std::string>{"Failed to check if backups for client [40] are restartable."},
                  texts(log));
        const auto asked = calls("isNASBackupRestartable");
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(40u, asked[0].id);
        EXPECT_EQ("ctx-1", asked[0].text);
    }
}

// The services are process-wide: calls from many facades at once are all
// answered and recorded.
TEST_P(NasFilers, ServicesRecordCallsFromManyThreads)
{
    kmnas::NasScript script;
    script.restartable = 1;
    kmnas::setScript(script);
    // 8 threads making 50 calls each must leave 400 recorded calls of each service.
    constexpr int kThreads = 8, kCalls = 50;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot. The slots are read only after every join.
    std::vector<int> answered(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &answered] {
            // Each thread builds its own manager, so the recording services are the only shared
            // state.
            JMAppMgr own;
            for (int i = 0; i < kCalls; ++i) {
                bool preemptable = false;
                if (own.isNASClientBackupPreemptable(t, 100 + t, "ctx", preemptable) && preemptable)
                    ++answered[t];
                own.killSnapVaultTransfer(t, 100 + t, "vault");
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kCalls, answered[t]);
    // Counted after every join, so no call is still in flight.
    EXPECT_EQ(static_cast<size_t>(kThreads * kCalls), calls("isNASBackupRestartable").size());
    EXPECT_EQ(static_cast<size_t>(kThreads * kCalls), calls("killSnapVaultTransfer").size());
}

// The kill returns the script's result unchanged and logs nothing. A null name is recorded as
// empty text.
TEST_P(NasFilers, SnapVaultKillAnswersWhatTheUtilityAnswers)
{
    kmnas::NasScript script;
    script.killResult = 7;
    kmnas::setScript(script);
    EvLogCapture log;
    EXPECT_EQ(7, mgr.killSnapVaultTransfer(1, kFiler, "vault"));
    // The call with a null name also returns 7.
    EXPECT_EQ(0, mgr.killSnapVaultTransfer(1, kFiler, nullptr) - 7);
    EXPECT_TRUE(log.empty());
    const auto kills = calls("killSnapVaultTransfer");
    ASSERT_EQ(2u, kills.size());
    EXPECT_EQ("vault", kills[0].text);
    EXPECT_EQ("", kills[1].text);
}

// The media agent comes from the file-server association first, then the "Detect MA" property,
// then the first data access node. For example, with association 41, detected 42 and nodes {55},
// the message goes to 41. Without the association it goes to 42, and with neither it goes to 55 of
// {55, 56}. Only the association path logs "Using MA".
TEST_P(NasFilers, CleanupGoesToTheMediaAgentFoundFirst)
{
    struct Case {
        const char* what;
        const char* detected;                 // client property, null: none
        long long fileServerMA;               // 0: no association
        std::vector<unsigned long> nodes;     // data access nodes
        unsigned long sentTo;
        bool logsUsing;
    };
    const Case cases[] = {
        {"file server association wins", "42", 41, {55}, 41, true},
        {"detected for NDMP", "42", 0, {55}, 42, false},
        {"first data access node", nullptr, 0, {55, 56}, 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset each case so exactly one message is recorded.
        kmnas::reset();
        sql("DELETE FROM APP_ClientProp");
        if (c.detected)
            clientProp(kFiler, ex::kDetectMAForNDMP, c.detected);
        kmnas::NasScript script;
        if (c.fileServerMA)
            script.fileServerMediaAgents["filer1"] = static_cast<unsigned long>(c.fileServerMA);
        script.dataAccessNodes["filer1"] = c.nodes;
        kmnas::setScript(script);
        EvLogCapture log;
        EXPECT_TRUE(mgr.cleanupNASBackupContext(3, kFiler, "backup-ctx"));
        EXPECT_EQ(c.logsUsing, logged(log, "Using MA [clientId:41] for clearing nasbackup context"));
        const auto sent = calls("SendAndReceiveNASClientConfigMessage");
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.sentTo, sent[0].id);
        // The recorded text holds the response type the message expects.
        EXPECT_EQ(std::to_string(kNccMASnapJobOperationsRespType), sent[0].text);
        // Decodes the request that was sent: field 1 holds 2, field 2 the filer id and field 3 the
        // context string.
        NAS::NccMA_SnapJobOperationsReq request;
        ASSERT_EQ(0, request.unserialize(sent[0].request));
        EXPECT_EQ(2, request.getint64(1));
        EXPECT_EQ(kFiler, request.getint64(2));
        EXPECT_EQ("backup-ctx", request.getstring(3, 0));
    }
}

// Every case fails. A reply whose cleaned value is 0 fails without a communication error. A failed
// send, a missing reply and a missing media agent each log one line, with the reason in brackets.
// The missing reply leaves the brackets empty.
TEST_P(NasFilers, CleanupFailures)
{
    struct Case {
        const char* what;
        bool haveMediaAgent;
        bool sendSucceeds;
        bool replies;
        // The cleaned value carried by the scripted reply.
        long long cleaned;
        const char* logLine;  // null: nothing logged
    };
    const Case cases[] = {
        {"not cleaned", true, true, true, 0, nullptr},
        {"send fails", true, false, true, 1, "Communication error with MA [media agent did not answer]"},
        {"no reply", true, true, false, 1, "Communication error with MA []"},
        {"no media agent at all", false, true, true, 1, "Communication error with MA [no media agent to send to]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kmnas::reset();
        kmnas::NasScript script;
        if (c.haveMediaAgent)
            script.fileServerMediaAgents["filer1"] = kMediaAgent;
        script.sendSucceeds = c.sendSucceeds;
        script.replies = c.replies;
        script.replyCleaned = c.cleaned;
        kmnas::setScript(script);
        EvLogCapture log;
        EXPECT_FALSE(mgr.cleanupNASBackupContext(3, kFiler, "ctx"));
        if (c.logLine) {
            EXPECT_TRUE(logged(log, c.logLine));
        } else {
            for (const std::string& t : texts(log))
                EXPECT_EQ(std::string::npos, t.find("Communication error"));
        }
        // The message goes out even when no media agent was found.
        EXPECT_EQ(1u, calls("SendAndReceiveNASClientConfigMessage").size());
    }
}

// With no "Use NAS Catalog" property, the call returns 0, sets false and logs "[FALSE]". With "1"
// it sets true and logs "[TRUE]" at level 5. Unknown subclient 9999 returns 100 and forces the
// flag false.
TEST_P(NasFilers, NasCatalogueOfFileSystemSubclients)
{
    {
        bool useCatalog = true;
        EvLogCapture log;
        EXPECT_EQ(0, mgr.isUseNASCatalogForFS(1, kFsSubclient, useCatalog));
        EXPECT_FALSE(useCatalog);
        EXPECT_EQ(std::vector<std::string>{"isNASCatalog returned [FALSE]"}, texts(log));
    }
    subclientProp(kFsSubclient, ex::kUseNASCatalog, "1", 1);
    bool useCatalog = false;
    EvLogCapture log;
    EXPECT_EQ(0, mgr.isUseNASCatalogForFS(1, kFsSubclient, useCatalog));
    EXPECT_TRUE(useCatalog);
    EXPECT_EQ("isNASCatalog returned [TRUE]", log.records().back().text);
    EXPECT_EQ(5, log.records().back().level);

    // Set true first so the failing call shows that it clears the flag.
    useCatalog = true;
    EXPECT_EQ(100, mgr.isUseNASCatalogForFS(1, 9999, useCatalog));
    EXPECT_FALSE(useCatalog);
    EXPECT_EQ("Error: Failed to check applicationId for subclient ID [9999]. ErrorCode = [100].",
              log.records().back().text);
}

// Each call replaces the stored reference time: 1700000000, then 1700000500. An unknown subclient
// returns 100 and logs a single line.
TEST_P(NasFilers, NasReferenceTimeIsStoredOnTheSubclient)
{
    EXPECT_EQ(0, mgr.setNASBkpTimeForFS(1, kFsSubclient, 1700000000));
    long long stored = 0;
    EXPECT_EQ(0, kmobj::getProp(kmobj::PropOwner::Subclient, kFsSubclient, ex::kNASReferenceTime, stored, nullptr));
    EXPECT_EQ(1700000000, stored);
    EXPECT_EQ(0, mgr.setNASBkpTimeForFS(1, kFsSubclient, 1700000500));
    EXPECT_EQ(0, kmobj::getProp(kmobj::PropOwner::Subclient, kFsSubclient, ex::kNASReferenceTime, stored, nullptr));
    EXPECT_EQ(1700000500, stored);

    EvLogCapture log;
    EXPECT_EQ(100, mgr.setNASBkpTimeForFS(1, 9999, 5));
    EXPECT_EQ(std::vector<std::string>{"Error: Failed to check applicationId for subclient ID [9999]. ErrorCode = "
                                       "[100]."},
              texts(log));
}

// Only the NDMP host record with filerType 18 is taken as Isilon here. A record of type 3, or no
// record at all, answers false.
TEST_P(NasFilers, IsilonFilersByTheirNdmpHostRecord)
{
    kmnas::NasScript script;
    MMNDMPHostInfo_t isilon;
    isilon.filerType = 18;
    MMNDMPHostInfo_t other;
    other.filerType = 3;
    script.ndmpHosts[kFiler] = isilon;
    script.ndmpHosts[kMediaAgent] = other;
    kmnas::setScript(script);
    EXPECT_TRUE(mgr.IsIsilonNASFiler(kFiler));
    EXPECT_FALSE(mgr.IsIsilonNASFiler(kMediaAgent));
    EXPECT_FALSE(mgr.IsIsilonNASFiler(kOtherMediaAgent));  // no record
}

}  // namespace
