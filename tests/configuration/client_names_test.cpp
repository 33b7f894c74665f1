// A client's names by id, by its names and by its registration host name,
// and the lists of clients and client groups.
#include "support/CompletedBackupsFixture.h"

#include "jobmanager/JMAppMgr.h"

namespace {

// Extends the completed-backups data: client 11 gets a display name and ports, client 12 gets
// release 15, and client 13 has a host name with a quote.
class ClientNameLookups : public CompletedBackupsTest {
protected:
    void SetUp() override
    {
        CompletedBackupsTest::SetUp();
        sql("UPDATE APP_Client SET displayName = 'Server One' WHERE id = 11");
        sql("UPDATE APP_Client SET kmdPort = 8400, evmgrcPort = 8402 WHERE id = 11");
        // A 10.0 client registering the old way, and a host name with a quote.
        sql("UPDATE APP_Client SET releaseId = 15 WHERE id = 12");
        addClient(13, "quoted", "o'brien.corp");
    }
    JMAppMgr mgr;
};
INSTANTIATE_TEST_SUITE_P(Modes, ClientNameLookups, ::testing::Values(1, 0), modeName);

TEST_P(ClientNameLookups, NamesById)
{
    // method picks one of three calls, and hostName asks for the host name instead of the short
    // name.
    struct Case {
        const char* what;
        int method;  // 0 getClientName, 1 getKMClientName, 2 display name
        unsigned long clientId;
        bool hostName;
        bool ok;
        const char* name;
    };
    const Case cases[] = {
        {"short name", 0, 11, false, true, "server1"},
        {"host name", 0, 11, true, true, "server1.corp"},
        {"name", 1, 10, false, true, "laptop1"},
        {"host name through getKMClientName", 1, 10, true, true, "laptop1.corp"},
        {"display name", 2, 11, false, true, "Server One"},
        {"unknown client keeps the text", 0, 99, false, false, "before"},
        {"unknown client, getKMClientName", 1, 99, true, false, "before"},
        {"unknown client, display name", 2, 99, false, false, "before"},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        std::string name = "before";
        // On failure each call returns false and leaves the text at "before".
        const bool ok = c.method == 0   ? mgr.getClientName(c.clientId, name, c.hostName)
                        : c.method == 1 ? mgr.getKMClientName(c.clientId, name, c.hostName)
                                        : mgr.getClientDisplayName(c.clientId, name);
        EXPECT_EQ(c.ok, ok);
        EXPECT_EQ(c.name, name);
    }
}

TEST_P(ClientNameLookups, TheBufferFormCutsToTheBufferAndLeavesItOnFailure)
{
    // A 7-byte buffer holds six characters and a terminator, so "server1.corp" is cut to "server".
    // A failed lookup leaves the buffer unchanged, and the call without a size argument fills the
    // 64-byte array in full.
    char small[7] = "xxxxxx";
    EXPECT_TRUE(mgr.getKMClientName(11, small, true, sizeof small));
    EXPECT_STREQ("server", small) << "cut to six characters and a zero";
    char big[64] = "untouched";
    EXPECT_FALSE(mgr.getKMClientName(99, big, false, sizeof big));
    EXPECT_STREQ("untouched", big);
    EXPECT_TRUE(mgr.getKMClientName(10, big, false));
    EXPECT_STREQ("laptop1", big);
}

TEST_P(ClientNameLookups, AllNamesByIdAndTheLookupFailureLine)
{
    ClientNames names;
    // One lookup fills the short name, the host name and the mangled host name: server1.corp
    // becomes server1_corp.
    ASSERT_TRUE(mgr.getClientNamesFromID(11, names));
    EXPECT_EQ("server1", names.shortName);
    EXPECT_EQ("server1.corp", names.hostName);
    EXPECT_EQ("server1_corp", names.mangledHostName);

    EvLogCapture capture;
    ClientNames none;
    // A failed lookup logs an AppManager line with code 100 and the client id, and leaves the
    // names empty.
    EXPECT_FALSE(mgr.getClientNamesFromID(99, none));
    const EvLogRecord* line = findLine(
        capture, "JMAppMgr::getClientNamesFromID : KMClient lookup failed with errorCode [100] for client ID [99].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_TRUE(none.shortName.empty());
}

TEST_P(ClientNameLookups, IdsAndNamesFromNames)
{
    unsigned long id = 77;
    // Names compare without regard to case, and the third argument true matches on the host name
    // instead.
    EXPECT_TRUE(mgr.getClientID("SERVER1", &id, false)) << "names compare without case";
    EXPECT_EQ(11u, id);
    id = 77;
    EXPECT_FALSE(mgr.getClientID("nobody", &id, false));
    EXPECT_EQ(0u, id) << "getClientID clears the id before it asks";
    EXPECT_TRUE(mgr.getClientID("laptop1.corp", &id, true));
    EXPECT_EQ(10u, id);

    id = 77;
    EXPECT_FALSE(mgr.getClientIDForShortName("nobody", id));
    EXPECT_EQ(77u, id) << "getClientIDForShortName does not clear it";
    EXPECT_TRUE(mgr.getClientIDForShortName("oldbox", id));
    EXPECT_EQ(12u, id);

    unsigned long byLong = 0;
    // The quote in o'brien.corp is matched as an ordinary character. An empty name finds nothing.
    EXPECT_TRUE(mgr.getClientIdFromLongName("o'brien.corp", byLong)) << "a quote in the name stays a quote";
    EXPECT_EQ(13u, byLong);
    EXPECT_FALSE(mgr.getClientIdFromLongName("", byLong));
}

TEST_P(ClientNameLookups, ShortAndDisplayNamesFromLongNames)
{
    struct Case {
        const char* what;
        const char* longName;
        bool display;
        bool ok;
        const char* result;
    };
    // On a miss, both calls return false but hand the long name back as the result. An empty long
    // name gives an empty result.
    const Case cases[] = {
        {"known host", "server1.corp", false, true, "server1"},
        {"unknown host hands back the host name", "ghost.corp", false, false, "ghost.corp"},
        {"empty name gives an empty text", "", false, false, ""},
        {"display name of a known host", "server1.corp", true, true, "Server One"},
        {"display name of an unknown host", "ghost.corp", true, false, "ghost.corp"},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        std::string out = "before";
        const bool ok = c.display ? mgr.getClientDisplayNameFromLongName(c.longName, out)
                                  : mgr.getShortNameFromLongName(std::string(c.longName), out);
        EXPECT_EQ(c.ok, ok);
        EXPECT_EQ(c.result, out);
    }
    std::string out = "before";
    // The pointer form also accepts null: it returns false and empties the output.
    EXPECT_FALSE(mgr.getShortNameFromLongName(static_cast<const char*>(nullptr), out));
    EXPECT_EQ("", out);
}

TEST_P(ClientNameLookups, MangledNames)
{
    std::string mangled = "before";
    // Host names match without case, and the known client's stored mangled name comes back. An
    // unknown host name is returned unchanged.
    mgr.getMangledMachineName(std::string("Server1.Corp"), mangled);
    EXPECT_EQ("server1_corp", mangled);
    mgr.getMangledMachineName("ghost.corp", mangled);
    EXPECT_EQ("ghost.corp", mangled) << "an unknown host comes back unchanged";

    mangled = "left";
    // Lookups by client id or short name leave the output untouched when the client is unknown.
    mgr.getMangledMachineNameFromClientID(99, mangled);
    EXPECT_EQ("left", mangled) << "as the platform left it";
    mgr.getMangledMachineNameFromClientID(10, mangled);
    EXPECT_EQ("laptop1_corp", mangled);
    mangled = "left";
    mgr.getMangledMachineNameFromShortName("nobody", mangled);
    EXPECT_EQ("left", mangled);
    mgr.getMangledMachineNameFromShortName("oldbox", mangled);
    EXPECT_EQ("oldbox_corp", mangled);
}

TEST_P(ClientNameLookups, ClientNameFromHostOrClient)
{
    // A client whose name is another client's host name: the client name wins.
    addClient(14, "server1.corp", "elsewhere.corp");
    // method 0 matches host names only. Method 1 tries both host and client names, and a
    // client-name match takes precedence.
    struct Case {
        const char* what;
        const char* text;
        int method;  // 0 from host, 1 host or client
        bool ok;
        const char* name;
    };
    const Case cases[] = {
        {"by host", "laptop1.corp", 0, true, "laptop1"},
        {"unknown host", "ghost.corp", 0, false, "before"},
        {"host or client: a host name", "oldbox.corp", 1, true, "oldbox"},
        {"host or client: a client name", "laptop1", 1, true, "laptop1"},
        {"host or client: a client name wins", "server1.corp", 1, true, "server1.corp"},
        {"host or client: neither", "ghost", 1, false, "before"},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        std::string name = "before";
        const bool ok =
            c.method == 0 ? mgr.getClientNameFromHost(c.text, name) : mgr.getClientNameFromHostOrClient(c.text, name);
        EXPECT_EQ(c.ok, ok);
        EXPECT_EQ(c.name, name);
    }
    std::string name;
    // A null text answers false.
    EXPECT_FALSE(mgr.getClientNameFromHostOrClient(nullptr, name));
}

TEST_P(ClientNameLookups, OlderClientsByRegistrationHostName)
{
    struct Case {
        const char* what;
        const char* host;
        bool quiet;
        bool ok;
        const char* name;
        unsigned long id;
        bool warned;
    };
    // Release 15 makes oldbox a 10.0 client, so it is warned about unless quiet is set. The
    // injected text must match no host, and id stays 0.
    const Case cases[] = {
        {"a client", "server1.corp", false, true, "server1", 11, false},
        {"a 10.0 client is warned about", "oldbox.corp", false, true, "oldbox", 12, true},
        {"quietly", "oldbox.corp", true, true, "oldbox", 12, false},
        {"a quote in the host name", "o'brien.corp", false, true, "quoted", 13, false},
        {"a quote cannot widen the match", "x' OR '1'='1", false, false, "before", 0, false},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        EvLogCapture capture;
        std::string name = "before";
        unsigned long id = 0;
        EXPECT_EQ(c.ok, mgr.getClientNameFromHostNameForOlderClients(c.host, name, &id, c.quiet));
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.id, id);
        const std::string warning = std::string("JMAppMgr::getClientNameFromHostNameForOlderClients WARNING : 10.0 "
                                                "client with hostname [") + c.host + "] sent old registration mesage.";
        // logged compares the warning's exact text, which has to match the wording shown here.
        EXPECT_EQ(c.warned, logged(capture, warning)) << allLines(capture);
    }

    EvLogCapture capture;
    std::string name;
    // An unknown host answers false and logs one AppManager line with code 100 and its error text.
    // A null id pointer is accepted.
    EXPECT_FALSE(mgr.getClientNameFromHostNameForOlderClients("ghost.corp", name, nullptr, false));
    const EvLogRecord* line =
        findLine(capture, "JMAppMgr::getClientNameFromHostNameForOlderClients : Failed to get Client Short Name for old "
                          "client with hostname [ghost.corp]. ErrorCode [100] [" + errorText(100) + "]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("AppManager", line->tag);
}

TEST_P(ClientNameLookups, OlderClientsOnADatabaseError)
{
    // With the table gone, the single log line carries code 1001 and the name is unchanged. The id
    // lookup by host and ports answers 0, the same value it gives for an unknown host.
    exec("DROP TABLE APP_Client");
    EvLogCapture capture;
    std::string name = "before";
    EXPECT_FALSE(mgr.getClientNameFromHostNameForOlderClients("server1.corp", name, nullptr, true));
    EXPECT_EQ("before", name);
    ASSERT_EQ(1u, capture.size());
    EXPECT_NE(std::string::npos, capture.records()[0].text.find("ErrorCode [1001]")) << allLines(capture);
    EXPECT_EQ(0, mgr.getClientIdFromHostNameAndPorts("server1.corp", 0, 0));
}

TEST_P(ClientNameLookups, ClientIdFromHostNameAndPorts)
{
    struct Case {
        const char* what;
        const char* host;
        int kmd, evm;
        int id;
    };
    // Ports of 0 and 0 match on the host alone. Otherwise both ports must equal the stored ones:
    // 8400 with 0 fails because 0 is compared against the stored 8402.
    const Case cases[] = {
        {"host alone when both ports are 0", "server1.corp", 0, 0, 11},
        {"both ports match", "server1.corp", 8400, 8402, 11},
        {"one port differs", "server1.corp", 8400, 1, 0},
        {"a port of 0 must match too", "server1.corp", 8400, 0, 0},
        {"a client without ports", "laptop1.corp", 0, 0, 10},
        {"unknown host", "ghost.corp", 0, 0, 0},
        {"a quote is only a quote", "o'brien.corp", 0, 0, 13},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        EXPECT_EQ(c.id, mgr.getClientIdFromHostNameAndPorts(c.host, c.kmd, c.evm));
    }
}

TEST_P(ClientNameLookups, ListsAreAppendedInIdOrder)
{
    // The lists are appended to, not cleared, so the seeded 1 and "kept" stay first. The clients
    // follow in id order, 10 through 13.
    std::list<unsigned long> ids = {1};
    std::list<std::string> names = {"kept"};
    ASSERT_TRUE(mgr.getAllClients(ids, names, false));
    EXPECT_EQ((std::list<unsigned long>{1, 10, 11, 12, 13}), ids);
    EXPECT_EQ("kept", names.front());
    EXPECT_EQ("quoted", names.back());

    ids.clear();
    names.clear();
    // Group 5 holds clients 11 and 12, listed by id with their short names.
    ASSERT_TRUE(mgr.getClientsForGroup(5, 2, ids, names, true));
    EXPECT_EQ((std::list<unsigned long>{11, 12}), ids);
    EXPECT_EQ((std::list<std::string>{"server1", "oldbox"}), names);

    ids.clear();
    names.clear();
    // Client 10 belongs only to group 6, "laptops".
    ASSERT_TRUE(mgr.getClientGroupsForClient(10, 2, ids, names));
    EXPECT_EQ((std::list<unsigned long>{6}), ids);
    EXPECT_EQ((std::list<std::string>{"laptops"}), names);

    std::string group = "before";
    EXPECT_TRUE(mgr.getClientGroupName(5, group, nullptr));
    EXPECT_EQ("servers", group);
    group = "before";
    // An unknown group id answers false and leaves the name untouched.
    EXPECT_FALSE(mgr.getClientGroupName(42, group, nullptr));
    EXPECT_EQ("before", group);
}

}  // namespace
