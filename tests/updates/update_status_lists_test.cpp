// The read side of the software-update status rows: client lists, one
// client's record, every client's record, the summary by category.
#include "UpdatesSupport.h"

#include "platform/db/FaultSeam.h"

#include <map>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace update_status_lists {

using namespace upd;

// Reads job kJob's status rows through four read operations of the database facade.
// getFerlinUpdateClients fills caller vectors, getFerlinUpdateClientList fills records,
// getJobSummary groups records by stored category, and getFerlinUpdateClientStatus finds one
// client's record. SetUp writes three rows on the local zorbit and client 14 on zorbit 7, so a
// count of three shows the reads stay on the local zorbit. The last test injects a read fault
// after one row. It shows that each read keeps what it appended before the failure and logs under
// its own tag with the job id.
constexpr int kJob = 60;

class UpdateStatusLists : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        addJob(kJob);
        addStatusRow(kJob, 11, "alpha", 2001, 2);
        addStatusRow(kJob, 12, "beta", 3003, 2);
        addStatusRow(kJob, 13, "gamma", 1, 5);
        addStatusRow(kJob, 14, "delta", 7, 5, "", 7);  // another zorbit
        // Only client 12 gets a discover phase and a registry, so a test can tell which read
        // copies those fields.
        sql("UPDATE JMFerlinUpdateStatus SET discoverPhaseStatus = 4, clientRegistry = 'reg-beta' WHERE clientId = 12");
    }
};
DB_MODES(UpdateStatusLists);

TEST_P(UpdateStatusLists, TheFourVectorsGetOneEntryPerRowOfTheLocalZorbit)
{
    // ids starts with one entry, to show the call appends rather than replaces.
    std::vector<unsigned long> ids = {99};
    std::vector<std::string> names;
    std::vector<int> statuses, categories;
    EXPECT_TRUE(db.getFerlinUpdateClients(kJob, &ids, &names, &statuses, nullptr, 0, &categories));
    std::map<unsigned long, std::tuple<std::string, int, int>> got;
    // names started empty, so it holds 3 entries while ids holds 4; names[i] therefore pairs with
    // ids[i + 1].
    ASSERT_EQ(4u, ids.size()) << "appended to";
    ASSERT_EQ(3u, names.size());
    for (size_t i = 0; i < names.size(); ++i)
        got[ids[i + 1]] = {names[i], statuses[i], categories[i]};
    const std::map<unsigned long, std::tuple<std::string, int, int>> want = {
        {11, {"alpha", 2001, 2}}, {12, {"beta", 3003, 2}}, {13, {"gamma", 1, 5}}};
    EXPECT_EQ(want, got);

    // With every output null, the call only walks the rows and still succeeds.
    EXPECT_TRUE(db.getFerlinUpdateClients(kJob, nullptr, nullptr, nullptr, nullptr, 7, nullptr)) << "only walks";
    std::vector<int> only;
    // A job with no rows succeeds and leaves the vector empty.
    EXPECT_TRUE(db.getFerlinUpdateClients(kJob + 1, nullptr, nullptr, &only, nullptr, 0, nullptr));
    EXPECT_TRUE(only.empty());
}

TEST_P(UpdateStatusLists, RecordsCarryTheRowAndTheSummaryGroupsByStoredCategory)
{
    std::vector<JMClientStatus> list;
    EXPECT_TRUE(db.getFerlinUpdateClientList(kJob, list, nullptr, kLocalZorbit));
    ASSERT_EQ(3u, list.size());
    for (const JMClientStatus& c : list) {
        if (c.clientId == 12) {
            EXPECT_EQ("beta", c.clientName);
            EXPECT_EQ(3003, c.status);
            EXPECT_EQ(2, c.category);
            EXPECT_EQ(4, c.discoverPhaseStatus);
            EXPECT_EQ("reg-beta", c.clientRegistry);
        } else {
            // Rows without a registry read back as an empty string.
            EXPECT_EQ("", c.clientRegistry);
        }
    }

    std::map<JobManager::KMFerlinUpdateCategory, std::vector<JMClientStatus>> summary;
    JMClientStatus earlier;
    earlier.clientId = 500;
    // An entry already in the map for category 5 shows that the summary appends to it.
    summary[static_cast<JobManager::KMFerlinUpdateCategory>(5)].push_back(earlier);
    EXPECT_TRUE(db.getJobSummary(kJob, summary, nullptr, 0));
    // Two keys result, 2 and 5, taken from the stored categories; client 14 on the other zorbit
    // adds none.
    ASSERT_EQ(2u, summary.size());
    const auto& two = summary[static_cast<JobManager::KMFerlinUpdateCategory>(2)];
    const auto& five = summary[static_cast<JobManager::KMFerlinUpdateCategory>(5)];
    ASSERT_EQ(2u, two.size());
    ASSERT_EQ(2u, five.size()) << "appended to the list already there";
    EXPECT_EQ(500u, five[0].clientId);
    EXPECT_EQ(13u, five[1].clientId);
    EXPECT_EQ("gamma", five[1].clientName);
    EXPECT_EQ(1, five[1].status);
    for (const JMClientStatus& c : two) {
        // Summary records fill only status, id and name, and leave every other field at its
        // default.
        EXPECT_EQ(0, c.category) << "status, id and name only";
        EXPECT_EQ(0, c.discoverPhaseStatus);
        EXPECT_EQ("", c.clientRegistry);
    }
}

TEST_P(UpdateStatusLists, OneClientIsFoundByIdThenByNameThenByItsOwnName)
{
    addClient(15, "epsilon", "epsilon.corp");
    // The row for id 90 is named epsilon, which is client 15's own name in the client table.
    addStatusRow(kJob, 90, "epsilon");      // recorded under another id
    addStatusRow(kJob, 91, "O'Hara_100%");  // a name full of wildcards and quotes
    const JMClientStatus blank;
    // The lookup goes by id first, then by the given name compared without case. With a non-zero
    // id it then tries that client's own name and logs the fallback. A name matches only
    // literally, so "%" finds nothing. Every case returns true, even when nothing is found.
    const struct {
        const char* what;
        unsigned long clientId;
        const char* name;
        std::string expectName;  // empty: the record stays untouched
        const char* line;        // the fallback line, or null
    } cases[] = {
        {"by id", 12, nullptr, "beta", nullptr},
        {"no row and no name", 15, nullptr, "", nullptr},
        {"by name", 99, "GAMMA", "gamma", nullptr},
        {"a name and client 0: only the name", 0, "epsilon.corp", "", nullptr},
        {"by the client's own name", 15, "epsilon.corp", "epsilon",
         "client with hostname[epsilon.corp] not found, getting status with clientname [epsilon]"},
        {"quotes and wildcards match themselves", 0, "O'Hara_100%", "O'Hara_100%", nullptr},
        {"a wildcard alone matches nothing", 0, "%", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JMClientStatus record;
        // The registry is preset, so a record read from a row without a registry can be seen to
        // leave it alone.
        record.clientRegistry = "kept";
        std::string name = c.name ? c.name : "";
        EvLogCapture capture;
        EXPECT_TRUE(db.getFerlinUpdateClientStatus(kJob, c.clientId, record, nullptr, 0,
                                                   c.name ? &name[0] : nullptr));
        EXPECT_EQ(c.expectName, record.clientName);
        if (c.expectName.empty()) {
            EXPECT_EQ(blank.status, record.status);
        }
        // Only client 12's row has a registry, so only the "by id" case overwrites "kept".
        EXPECT_EQ(c.expectName == "beta" ? "reg-beta" : "kept", record.clientRegistry)
            << "the registry only when the row has one";
        if (c.line) {
            EXPECT_NE(nullptr, findLine(capture, c.line)) << allLines(capture);
        }
    }
}

TEST_P(UpdateStatusLists, AReadErrorIsLoggedAndWhatWasAppendedStays)
{
    // The read fails after its first row: its open and one fetch go through.
    constexpr int kAfterOneRow = 2;
    auto failAfterOneRow = [] {
        // Injects a DB_STORAGE read fault on JMFerlinUpdateStatus that lets kAfterOneRow steps
        // succeed: the open and one fetch.
        kmdb::injectFault(kmdb::FaultKind::Read, "JMFerlinUpdateStatus", DB_STORAGE, 1, kAfterOneRow);
    };
    // The error text names the injected fault: read after the failure.
    auto tagged = [&](const EvLogCapture& capture, const char* tag) {
        const EvLogRecord* found =
            findLine(capture, "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [" +
                                  DBtable::getErrorStr(DB_STORAGE) + "].");
        // Besides the text, the line must carry the operation's own tag and the job id.
        return found != nullptr && found->tag == tag && found->jobId == kJob;
    };

    std::vector<unsigned long> ids = {7};
    failAfterOneRow();
    EvLogCapture capture;
    EXPECT_FALSE(db.getFerlinUpdateClients(kJob, &ids, nullptr, nullptr, nullptr, 0, nullptr));
    // The call returns false, yet keeps the 7 it started with and the one row it read.
    ASSERT_EQ(2u, ids.size()) << "what was there and the row read before the failure";
    EXPECT_EQ(7u, ids[0]);
    EXPECT_TRUE(tagged(capture, "KMManageDBForJM::getFerlinUpdateClients()")) << allLines(capture);

    capture.clear();
    std::vector<JMClientStatus> list;
    failAfterOneRow();
    EXPECT_FALSE(db.getFerlinUpdateClientList(kJob, list, nullptr, 0));
    EXPECT_EQ(1u, list.size());
    EXPECT_TRUE(tagged(capture, "KMManageDBForJM::getFerlinUpdateClientList()")) << allLines(capture);

    capture.clear();
    std::map<JobManager::KMFerlinUpdateCategory, std::vector<JMClientStatus>> summary;
    failAfterOneRow();
    EXPECT_FALSE(db.getJobSummary(kJob, summary, nullptr, 0));
    size_t grouped = 0;
    for (const auto& entry : summary)
        grouped += entry.second.size();
    // One record in total across all the groups: the row read before the fault.
    EXPECT_EQ(1u, grouped);
    EXPECT_TRUE(tagged(capture, "KMManageDBForJM::getJobSummary()")) << allLines(capture);

    // One client's record: the read of its row fails, the record stays.
    capture.clear();
    JMClientStatus record;
    record.clientName = "kept";
    kmdb::injectFault(kmdb::FaultKind::Read, "JMFerlinUpdateStatus", DB_STORAGE);
    EXPECT_FALSE(db.getFerlinUpdateClientStatus(kJob, 11, record, nullptr, 0, nullptr));
    // The failed read leaves the preset name in the record.
    EXPECT_EQ("kept", record.clientName);
    EXPECT_TRUE(tagged(capture, "KMManageDBForJM::getFerlinUpdateClientStatus()")) << allLines(capture);
}

}  // namespace update_status_lists
}  // namespace
