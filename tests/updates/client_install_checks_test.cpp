// Client install checks of the configuration facade: freshly installed or
// upgraded clients, their upgrade time, the clients of a package and the
// installation status of a list of clients.
#include "UpdatesFixtures.h"

#include "jobmanager/JMAppMgr.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/FaultSeam.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/msg/Messages.h"

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace client_install_checks {

using namespace upd;

// The job id passed to every facade call in this file; no row for it is added here.
constexpr int kJob = 90;

// Each TEST_P below runs once per binding mode, on a fresh database each time.
DB_MODES(InstallChecks);

TEST_P(InstallChecks, AFreshInstallIsAClientAtTheReleaseThatWasNeverUpgraded)
{
    // release is the value handed in and releaseAsked the release the log line must name. Release
    // 0 is asked as 16, while 10 is asked as 10. Client 99 has no row, yet the call still answers
    // false instead of failing.
    const struct {
        int client, release;
        bool fresh;
        int releaseAsked;
    } cases[] = {
        {20, 0, true, 16},   // release 0 asks for 16
        {21, 0, false, 16},  // 15 is older than 16
        {21, -3, false, 16},
        {21, 10, true, 10},
        {22, 16, false, 16},  // upgraded
        {99, 16, false, 16},  // no such client: an answer, not a failure
    };
    for (const auto& c : cases) {
        // Failures are tagged with client and release, for example "21/-3".
        SCOPED_TRACE(std::to_string(c.client) + "/" + std::to_string(c.release));
        // The capture is made inside the loop, so each case sees only the lines of its own call.
        EvLogCapture capture;
        EXPECT_EQ(c.fresh, app.isClientFreshInstall(kJob, c.client, c.release, nullptr));
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        const EvLogRecord& r = capture.records()[0];
        EXPECT_EQ(5, r.level);
        EXPECT_EQ("AppManager", r.tag);
        // Only the text up to "errorCode [" is compared, so the code and anything after it are
        // left out of the check.
        const std::string head = "Is client Upgraded for input client [" + std::to_string(c.client) + "] releaseId [" +
                                 std::to_string(c.releaseAsked) + "] returned errorCode [";
        EXPECT_EQ(head, r.text.substr(0, head.size()));
    }
    // A check that fails, no answer row (100) included, counts as a fresh install.
    for (int code : {DB_NO_DATA, DB_STORAGE}) {
        SCOPED_TRACE(code);
        // The next call of that procedure fails with the injected code. DB_NO_DATA (100) is
        // treated like any other failure, and client 22 still reads as a fresh install.
        kmdb::injectFault(kmdb::FaultKind::Procedure, "AppIsOlderOrUpgradedClient", code);
        EvLogCapture capture;
        EXPECT_TRUE(app.isClientFreshInstall(kJob, 22, 16, nullptr));
        // Zero armed faults left shows that this one call used up the fault, so the procedure
        // really ran.
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Procedure, "AppIsOlderOrUpgradedClient"));
        EXPECT_NE(nullptr, findLine(capture, "Error : Failed to check if client is fresh install. Proc "
                                             "AppIsOlderOrUpgradedClient failed with errorCode [" +
                                                 std::to_string(code) + "] errorString [" +
                                                 DBtable::getErrorStr(code) + "]."))
            << allLines(capture);
    }
}

TEST_P(InstallChecks, TheUpgradeTimeComesFromTheClientProperties)
{
    // The value starts at 5 so that each call is seen to overwrite it: 1700000000 on success and 0
    // on failure.
    unsigned long long time = 5;
    EXPECT_TRUE(app.getClientUpgradeTime(kJob, 22, time, nullptr));
    EXPECT_EQ(1700000000ULL, time);
    time = 5;
    EvLogCapture capture;
    EXPECT_FALSE(app.getClientUpgradeTime(kJob, 20, time, nullptr));
    EXPECT_EQ(0ULL, time);
    ASSERT_EQ(1u, capture.size());
    // The failure line carries ClientProperties' own text for KM_PROP_NOT_FOUND.
    EXPECT_EQ("Could not get client upgrade time for client ID [20] ret = [" +
                  ClientProperties::getErrorString(KM_PROP_NOT_FOUND) + "]",
              capture.records()[0].text);
}

TEST_P(InstallChecks, TheClientsOfAPackageReplaceTheVectorWhenThereAreSome)
{
    // Three placeholder entries tell replacing from appending: package 702 leaves exactly 20, 21
    // and 22, whereas appending would give six entries.
    std::vector<KmEntities::ClientEntity> clients(3);
    EXPECT_TRUE(app.getClientsForPackage(kJob, 702, clients, nullptr));
    ASSERT_EQ(3u, clients.size());
    EXPECT_EQ(20, clients[0].getint64(0));
    EXPECT_EQ(21, clients[1].getint64(0));
    EXPECT_EQ(22, clients[2].getint64(0));

    // The vector is cut to one entry, so "left as it was" can be checked against a size of 1.
    clients.resize(1);
    EvLogCapture capture;
    EXPECT_TRUE(app.getClientsForPackage(kJob, 4242, clients, nullptr));
    EXPECT_EQ(1u, clients.size()) << "left as it was";
    const EvLogRecord* line =
        findLine(capture, "Response from procedure GetClientsForPackage is empty for package [4242].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    // An empty answer is logged at level 2 and still counts as success.
    EXPECT_EQ(2, line->level);

    // No text at all is an answer without clients; text that is no message fails.
    replaceBody("GetClientsForPackage", "SELECT 'x' WHERE 1 = 0");
    // A procedure that returns no row is an empty answer: true, and the vector keeps its single
    // entry.
    EXPECT_TRUE(app.getClientsForPackage(kJob, 702, clients, nullptr));
    EXPECT_EQ(1u, clients.size());
    replaceBody("GetClientsForPackage", "SELECT '<oops'");
    capture.clear();
    // Text that does not parse as a message fails the call, and the vector is left as it was.
    EXPECT_FALSE(app.getClientsForPackage(kJob, 702, clients, nullptr));
    EXPECT_EQ(1u, clients.size());
    EXPECT_NE(std::string::npos, allLines(capture).find("Error : Failed to unserialize TMMsg::GetClientsForPackage. "
                                                        "ErrorCode ["));
    replaceBody("GetClientsForPackage", "SELECT x FROM NoSuchTable");
    capture.clear();
    // A body that reads from a missing table makes the procedure itself fail, which is logged with
    // ErrorCode [-1].
    EXPECT_FALSE(app.getClientsForPackage(kJob, 702, clients, nullptr));
    EXPECT_NE(std::string::npos, allLines(capture).find("Error : Failed to execute procedure GetClientsForPackage. "
                                                        "ErrorCode [-1]. ErrorString["))
        << allLines(capture);
}

TEST_P(InstallChecks, TheInstallationStatusOfAListOfClients)
{
    // The ids are not sorted, so the check below shows that nodes come back in the order asked,
    // with 99 (no client) included.
    std::vector<unsigned long long> ids = {22, 21, 20, 99};
    std::string answer;
    EvLogCapture capture;
    EXPECT_TRUE(app.checkInstallationStatusForGenericSchedule(kJob, &ids, answer, true, false));
    JobManager::ClientPackageReqList list;
    ASSERT_EQ(WXMSG_OK, list.unserialize(answer)) << answer;
    EXPECT_EQ(1, list.getint64(2));
    EXPECT_EQ(1, list.getint64(3));
    EXPECT_EQ(0, list.getint64(4));
    const std::vector<WXMessageBase> nodes = list.getlistobject(1, 1);
    ASSERT_EQ(4u, nodes.size());
    // The installed package ids expected for each node, in order: 22 has 551 and 702, 21 has 1101,
    // 20 has 702, and 99 has none.
    const std::vector<std::vector<long long>> installed = {{551, 702}, {1101}, {702}, {}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(static_cast<long long>(ids[i]), nodes[i].findMessage(1)->getint64(0));
        EXPECT_EQ(installed[i], nodes[i].getInt64List(2)) << ids[i];
    }
    // The whole serialized answer is echoed in the log together with error code 0.
    EXPECT_NE(std::string::npos, allLines(capture).find("output xml of ststus [" + answer + "]. errorCode = [0]"));

    std::vector<unsigned long long> none;
    std::string empty;
    // An empty id list still makes the request. The answer parses and holds zero nodes.
    EXPECT_TRUE(app.checkInstallationStatusForGenericSchedule(kJob, &none, empty, false, true));
    ASSERT_EQ(WXMSG_OK, list.unserialize(empty));
    EXPECT_EQ(0u, list.messageListSize(1)) << "an empty node list is still asked";

    // The stored procedure row with that number is rewritten to read from a missing table, so the
    // next status request fails with DB_STATEMENT.
    exec("UPDATE KMDBProcedure SET kind = 'tsql', body = 'SELECT x FROM NoSuchTable' WHERE number = 353795073");
    capture.clear();
    EXPECT_FALSE(app.checkInstallationStatusForGenericSchedule(kJob, &ids, answer, false, false));
    EXPECT_NE(nullptr, findLine(capture, "Error in Processing Client Package Request List. errCode [" +
                                             std::to_string(DB_STATEMENT) + "]"))
        << allLines(capture);
}

}  // namespace client_install_checks
}  // namespace
