// The console document of a software-update job, checked field by field on a
// small job: virtual machines with and without a status message, clients of
// categories 0, 1, 2 and 6, a message longer than 1024 characters, a virtual
// machine whose end time is before its start.
#include "UpdatesSupport.h"

#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/msg/Messages.h"

#include <map>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace update_status_console_xml {

using namespace upd;

// Builds the console document of job kJob with getFerlinUpdateClients and reads it back through
// parse. parse requires the expected top-level value and a status message of the expected class.
// It then splits that message's first list into client records, keyed by id and kept in arrival
// order, and its second list into VM records keyed by id. SetUp adds the job and two catalogue
// texts, one of them 1500 characters long. message() stores a failure reason and returns the id
// list a status row keeps. build() passes the positional arguments. The tests cover counters,
// per-client fields, VM properties and the used-space total, argument placement, and a read error.
constexpr int kJob = 70;

// Writes one VM property row for a client in the given job; the job column lets a test show that
// properties stored under another job are ignored.
void addVMProp(int jobId, int vmClientId, const std::string& name, const std::string& value)
{
    sql("INSERT INTO APP_VMProp (jobId, zorbitId, VMclientId, attrName, attrType, attrVal, ClientJobId) VALUES (" +
        std::to_string(jobId) + ", 2, " + std::to_string(vmClientId) + ", " + q(name) + ", 2, " + q(value) + ", 0)");
}

// Client properties are keyed by client id alone and carry no job.
void addClientProp(int clientId, const std::string& name, const std::string& value)
{
    sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal) VALUES (" +
        std::to_string(clientId) + ", " + q(name) + ", 7, " + q(value) + ")");
}

// The document's status message, or fails the test.
struct Document {
    JobManager::AdminJobDetailsXml document;
    // Built with the same two numbers that parse checks after getMessage, so a message of another
    // class is rejected.
    WXMessageBase status{21, 32};
    std::map<long long, WXMessageBase> clients;  // InstallUpdateClientStatus by client id
    std::map<long long, WXMessageBase> vms;      // VMUpdateInfo by client id
    // Client ids in the order the records arrived, since the map loses that order.
    std::vector<long long> clientOrder;
};

::testing::AssertionResult parse(const std::string& xml, Document& d)
{
    // Any result other than WXMSG_OK fails the parse, and the report shows the first 200
    // characters of the text.
    if (d.document.unserialize(xml) != WXMSG_OK)
        return ::testing::AssertionFailure() << "not a document: " << xml.substr(0, 200);
    if (d.document.getint64(1) != 15 || !d.document.getMessage(5, d.status))
        return ::testing::AssertionFailure() << "no (1, 1) = 15 or no status message";
    if (d.status.getMessageNumber() != 32 || d.status.getNamespaceNumber() != 21)
        return ::testing::AssertionFailure() << "(5, 5) is not a JMFerlinUpdateStatus";
    // Every entry of the first list must be a client record; a record of any other class fails the
    // parse instead of being skipped.
    for (const WXMessageBase& c : d.status.getlistobject(1, 1)) {
        if (c.getMessageNumber() != 158)
            return ::testing::AssertionFailure() << "a record of class " << c.getMessageNumber();
        // emplace keeps the first record for a repeated id, while clientOrder still records the
        // repeat.
        d.clients.emplace(c.getint64(1), c);
        d.clientOrder.push_back(c.getint64(1));
    }
    for (const WXMessageBase& v : d.status.getlistobject(2, 2)) {
        if (v.getMessageNumber() != 27)
            return ::testing::AssertionFailure() << "a VM record of class " << v.getMessageNumber();
        d.vms.emplace(v.getint64(1), v);
    }
    return ::testing::AssertionSuccess();
}

class ConsoleXml : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        addJob(kJob);
        // Text 101 is 1500 characters long, so the 1024-character cut in the document can be seen.
        addCatalogueText(100, "Short reason", "19:1");
        addCatalogueText(101, std::string(1500, 'L'));
    }
    // A stored message of the job; its id list.
    std::string message(int catalogueId)
    {
        EvMessageContainer m;
        m.SetMessageID(catalogueId, true);
        JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
        // Returns the stored id followed by a comma, the form a status row keeps; for example, id
        // 5 gives "5,".
        return std::to_string(JMFailureReasonUtils::insertFailureReason(kJob, kb, &m, nullptr, nullptr)) + ",";
    }
    // As the tests show, number1 filters by category, flag1 orders by name, number2 picks one
    // client, and flag2 asks for the used-space total. The defaults give the whole job in id order
    // with no total.
    std::string build(unsigned long number1 = 0, bool flag1 = false, int number2 = 0, bool flag2 = false,
                      int job = kJob)
    {
        // The text starts out non-empty, so a call that writes nothing leaves "untouched" visible.
        std::string xml = "untouched";
        EXPECT_TRUE(db.getFerlinUpdateClients(job, xml, nullptr, number1, 0, flag1, 0, number2, flag2));
        return xml;
    }
};
DB_MODES(ConsoleXml);

TEST_P(ConsoleXml, AJobWithoutRowsHasNoRecordsAndZeroCounters)
{
    Document d;
    ASSERT_TRUE(parse(build(), d));
    // Field 3 is the record count, 0 here.
    EXPECT_EQ(0, d.status.getint64(3));
    // The client list is written even when it is empty, while the VM list and the total (field 14)
    // are absent.
    EXPECT_TRUE(d.status.isSet(1));
    EXPECT_EQ(0u, d.status.messageListSize(1));
    EXPECT_FALSE(d.status.isSet(2));
    EXPECT_FALSE(d.status.isSet(14));
    // Counter fields 4 to 10 are all written, each as 0, even when there are no rows.
    for (int counter : {4, 5, 6, 7, 8, 9, 10}) {
        EXPECT_TRUE(d.status.isSet(counter)) << counter;
        EXPECT_EQ(0, d.status.getint64(counter)) << counter;
    }
}

TEST_P(ConsoleXml, ClientsWithoutVirtualMachinesCountByCategory)
{
    // Both messages are stored before the rows, so each row can carry its id list.
    const std::string shortMessage = message(100), longMessage = message(101);
    addStatusRow(kJob, 20, "cat0", 12, 0);
    addStatusRow(kJob, 21, "cat1", 8, 1, longMessage);
    addStatusRow(kJob, 22, "cat2", 1, 2, shortMessage);
    addStatusRow(kJob, 23, "cat6", 36, 6);
    addStatusRow(kJob, 24, "cat4", 2, 4);
    // Installed updates are written on the category 1 and category 2 rows, but only category 1
    // shows them.
    sql("UPDATE JMFerlinUpdateStatus SET installedUpdates = 'KB1,KB2' WHERE clientId IN (21, 22)");
    // Gives client 22 remote cache client 900, which appears as that client's field 8.
    ASSERT_TRUE(db.insertRemoteCacheClient(kJob, kLocalZorbit, 22, 900, nullptr));

    Document d;
    ASSERT_TRUE(parse(build(), d));
    EXPECT_EQ(5, d.status.getint64(3));
    EXPECT_EQ((std::vector<long long>{20, 21, 22, 23, 24}), d.clientOrder) << "in row order";
    EXPECT_FALSE(d.status.isSet(2)) << "no virtual machine";
    // Five rows give a counter total of four, because the category 4 row adds to no counter.
    const std::map<int, long long> counters = {{4, 1}, {5, 1}, {6, 0}, {7, 1}, {8, 1}, {9, 0}, {10, 0}};
    for (const auto& [field, count] : counters)
        EXPECT_EQ(count, d.status.getint64(field)) << "counter " << field;

    const WXMessageBase& c0 = d.clients.at(20);
    EXPECT_EQ("cat0", c0.getstring(2, 2));
    EXPECT_EQ(0, c0.getint64(3));
    EXPECT_FALSE(c0.isSet(7));
    EXPECT_FALSE(c0.isSet(6));
    EXPECT_FALSE(c0.isSet(8)) << "no remote cache client";
    // Field 5 of a client without installed updates reads as an empty string.
    EXPECT_EQ("", c0.getstring(5, 8));

    const WXMessageBase& c1 = d.clients.at(21);
    EXPECT_EQ("KB1,KB2", c1.getstring(5, 8)) << "installed updates for category 1";
    EXPECT_EQ(longMessage, c1.getstring(7, 16));
    // Field 7 keeps the whole id list, while field 6 holds the catalogue text cut to its first
    // 1024 characters.
    EXPECT_EQ(std::string(1024, 'L'), c1.getstring(6, 12)) << "cut to 1024 characters";

    const WXMessageBase& c2 = d.clients.at(22);
    EXPECT_EQ("", c2.getstring(5, 8)) << "not for category 2";
    // Field 5 is set but empty for category 2, although the row has installed updates.
    EXPECT_TRUE(c2.isSet(5));
    EXPECT_EQ(shortMessage, c2.getstring(7, 16));
    EXPECT_EQ("Short reason", c2.getstring(6, 12));
    EXPECT_EQ(900, c2.getint64(8)) << "its remote cache client";
}

TEST_P(ConsoleXml, VirtualMachinesCarryTheirPropertiesAndCountByTheirStatus)
{
    const std::string shortMessage = message(100);
    // VM 30: status 3 (category 1 ignored), a status message, full properties.
    addStatusRow(kJob, 30, "vm-thirty", 8, 1, shortMessage);
    // Covers the VM property names the document reads, plus one name it does not know.
    const std::map<std::string, std::string> props = {
        {"vmStatus", "3"},           {"vmBackupType", "2"},          {"vmTransportMode", "nbd"},
        {"vmCBTStatus", "on"},       {"vmFailureReason", "none"},    {"vmSize", "5000000000"},
        {"vmBackupStartTime", "1000"}, {"vmBackupEndTime", "1600"},  {"vmUsedSpace", "700"},
        {"vmStubStatus", "0"},       {"vmGUID", "g-30"},             {"vmAgent", "agent"},
        {"vmPowerState", "0"},       {"vmIsArchivedByCurrJob", "1"}, {"vmIsPoweredOffByCurrJob", "0"},
        {"vmHost", "esx1"},          {"vmGuestSize", "400"},         {"vmDestinationVM", "dest"},
        {"vmPseudoJobID", "0"},      {"vmDestinationVendor", "0"},   {"vmPercentComplete", "-5"},
        {"vmCreateSnapshotDuration", "-1"}, {"vmBkpLevel", "2"},     {"vmCurrentThroughput", "12.5"},
        {"vmAverageThroughput", "0"}, {"vmNumHostCPUSockets", "4"},  {"vmBackupErrorFlags", "9"},
        {"someOtherName", "x"},
    };
    for (const auto& [name, value] : props)
        addVMProp(kJob, 30, name, value);
    addClientProp(30, "Virtual Machine Name", "VM Thirty");
    addClientProp(30, "Virtual Machine Datastore", "ds1");
    addClientProp(30, "Virtual Machine Tools Version", "12");
    // VM 31: status 6, no message, its end before its start, no VM name.
    addStatusRow(kJob, 31, "vm-thirty-one", 2, 4);
    addVMProp(kJob, 31, "vmStatus", "6");
    addVMProp(kJob, 31, "vmBackupStartTime", "2000");
    addVMProp(kJob, 31, "vmBackupEndTime", "1500");
    addVMProp(kJob, 31, "vmUsedSpace", "50");
    addVMProp(kJob, 31, "vmPseudoJobID", "4444");
    // A client of category 4 without properties, and one of category 2.
    addStatusRow(kJob, 32, "plain-cat4", 2, 4);
    // Neither of these plain rows gets VM properties, so only clients 30 and 31 become VM records.
    addStatusRow(kJob, 33, "plain-cat2", 1, 2);
    // Properties of the same client in another job do not count.
    addJob(kJob + 1);
    // This property belongs to job kJob + 1, so client 33 stays a plain record, as the VM count of
    // 2 shows.
    addVMProp(kJob + 1, 33, "vmStatus", "1");

    Document d;
    // With the last flag set and the second number 0, the document includes the used-space total.
    ASSERT_TRUE(parse(build(0, false, 0, true), d));
    EXPECT_EQ(4, d.status.getint64(3));
    ASSERT_EQ(2u, d.vms.size());
    // Counter 4 is left out whenever the document holds a VM record.
    EXPECT_FALSE(d.status.isSet(4)) << "absent when there is a VM record";
    // The total is the two VMs' used space added together: 700 + 50 = 750.
    EXPECT_EQ(750, d.status.getint64(14)) << "total used space";
    const std::map<int, long long> counters = {{5, 0}, {6, 1}, {7, 1}, {8, 0}, {9, 1}, {10, 0}};
    for (const auto& [field, count] : counters)
        EXPECT_EQ(count, d.status.getint64(field)) << "counter " << field;

    const WXMessageBase& a = d.vms.at(30);
    EXPECT_EQ("VM Thirty", a.getstring(2, 2));
    EXPECT_EQ(2, a.getint64(4));
    EXPECT_EQ("nbd", a.getstring(5, 8));
    EXPECT_EQ("on", a.getstring(6, 12));
    EXPECT_EQ("none", a.getstring(13, 28));
    EXPECT_EQ(3, a.getint64(3));
    EXPECT_EQ(shortMessage, a.getstring(26, 59));
    EXPECT_EQ("Short reason", a.getstring(23, 53));
    EXPECT_EQ(5000000000LL, a.getint64(7));
    EXPECT_EQ(1000, a.getint64(11));
    EXPECT_EQ(1600, a.getint64(12));
    // Field 58 is the duration: end 1600 minus start 1000 gives 600.
    EXPECT_EQ(600, a.getint64(58));
    EXPECT_EQ(700, a.getint64(8));
    // A stub status of 0 writes no field 14.
    EXPECT_FALSE(a.isSet(14)) << "stub status 0";
    EXPECT_EQ("g-30", a.getstring(15, 33));
    EXPECT_EQ("agent", a.getstring(16, 37));
    EXPECT_FALSE(a.isSet(17));
    EXPECT_EQ(1, a.getint64(21));
    EXPECT_TRUE(a.isSet(22));
    EXPECT_EQ(0, a.getint64(22));
    EXPECT_EQ("esx1", a.getstring(18, 42));
    EXPECT_EQ(400, a.getint64(20));
    EXPECT_EQ("dest", a.getstring(28, 64));
    // A pseudo job id of 0 falls back to the row's job, while VM 31's 4444 is used as it stands.
    EXPECT_EQ(kJob, a.getint64(36)) << "no pseudo job: the row's job";
    EXPECT_TRUE(a.isSet(49)) << "the destination vendor always";
    // A value of -5 is not above 0, so field 38 is left out.
    EXPECT_FALSE(a.isSet(38)) << "percent complete not above 0";
    // A -1 read into an unsigned 32-bit field comes back as 4294967295.
    EXPECT_EQ(4294967295LL, a.getint64(50)) << "an unsigned duration written as -1";
    EXPECT_EQ(2, a.getint64(42));
    EXPECT_DOUBLE_EQ(12.5, a.getDouble(59));
    EXPECT_FALSE(a.isSet(60));
    EXPECT_EQ(4, a.getint64(24));
    // The datastore and tools version come from client properties, not from VM properties.
    EXPECT_EQ("ds1", a.getstring(39, 87));
    EXPECT_EQ("12", a.getstring(19, 46));
    EXPECT_TRUE(a.isSet(9));
    // Field 9 is written, but empty.
    EXPECT_EQ("", a.getstring(9, 18));

    const WXMessageBase& b = d.vms.at(31);
    // Without a "Virtual Machine Name" client property, the VM record falls back to the status
    // row's name.
    EXPECT_EQ("vm-thirty-one", b.getstring(2, 2)) << "the row's name without a VM name";
    EXPECT_FALSE(b.isSet(26));
    EXPECT_FALSE(b.isSet(23));
    EXPECT_EQ(2000, b.getint64(11));
    EXPECT_EQ(1500, b.getint64(12));
    // An end of 1500 before a start of 2000 gives no duration at all rather than a negative one.
    EXPECT_FALSE(b.isSet(58)) << "the end is before the start";
    EXPECT_EQ(4444, b.getint64(36));

    // The records of VM clients are there too, with their own fields.
    EXPECT_EQ(1, d.clients.at(30).getint64(3));
    EXPECT_EQ(shortMessage, d.clients.at(30).getstring(7, 16));

    // The total only with the last flag set and the second number 0.
    Document noTotal;
    ASSERT_TRUE(parse(build(0, false, 0, false), noTotal));
    EXPECT_FALSE(noTotal.status.isSet(14));
    Document oneClient;
    // A non-zero second number suppresses the total even with the flag set.
    ASSERT_TRUE(parse(build(0, false, 31, true), oneClient));
    EXPECT_FALSE(oneClient.status.isSet(14));
}

TEST_P(ConsoleXml, TheUnnamedArgumentsReachTheProcedureInTheirPlaces)
{
    // The rows are inserted out of id order, and their names sort differently from their ids.
    addStatusRow(kJob, 43, "charlie", 1, 2);
    addStatusRow(kJob, 41, "bravo", 8, 1);
    addStatusRow(kJob, 42, "alpha", 1, 2);
    Document all, category2, byName, one;
    ASSERT_TRUE(parse(build(), all));
    EXPECT_EQ((std::vector<long long>{41, 42, 43}), all.clientOrder) << "by client id";
    // A first number of 2 keeps only the clients of category 2.
    ASSERT_TRUE(parse(build(2), category2)) << "third input: the first number";
    EXPECT_EQ((std::vector<long long>{42, 43}), category2.clientOrder);
    ASSERT_TRUE(parse(build(0, true), byName)) << "fifth input: the first flag";
    // By name, alpha, bravo and charlie give 42, 41, 43.
    EXPECT_EQ((std::vector<long long>{42, 41, 43}), byName.clientOrder);
    ASSERT_TRUE(parse(build(0, false, 43), one)) << "sixth input: the second number";
    EXPECT_EQ((std::vector<long long>{43}), one.clientOrder);
}

TEST_P(ConsoleXml, AReadErrorLeavesTheTextAndIsLogged)
{
    addStatusRow(kJob, 20, "a", 1, 2);
    // Dropping the table makes the cursor open fail.
    exec("DROP TABLE JMFerlinUpdateStatus");
    std::string xml = "untouched";
    EvLogCapture capture;
    EXPECT_FALSE(db.getFerlinUpdateClients(kJob, xml, nullptr, 0, 0, false, 0, 0, false));
    // On failure the text is left exactly as it was passed in.
    EXPECT_EQ("untouched", xml);
    bool logged = false;
    for (const EvLogRecord& r : capture.records())
        logged |= r.tag == "getFerlinUpdateClients" &&
                  r.text.rfind("Database error encountered when opening cursor [JMGetFerlinUpdateClients], Error = [",
                               0) == 0;
    EXPECT_TRUE(logged) << allLines(capture);
}

}  // namespace update_status_console_xml
}  // namespace
