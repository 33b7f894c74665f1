/*
 * Gives each test a local database and helpers that write configuration rows straight into the
 * APP_ tables, with SQL text built by filers::q and filers::n. Every insert goes through sql(), so
 * a failing statement fails the test. The NAS services state is reset around each test on both
 * sides of the base fixture's own set-up and tear-down. Tests insert the rows they need, call the
 * JMAppMgr member, and check a log capture with texts, logged or line.
 */
#pragma once
// A fresh database per test (both binding modes, local zorbit 2) with the
// configuration rows the NAS, Documentum, Exchange and SharePoint reads
// take: clients, subclients, instances and the rows of the property tables,
// and the log lines the facade writes.
#include "jobmanager/JMAppMgr.h"
#include "support/JmTestSupport.h"
#include "platform/log/EvLogCapture.h"
#include "platform/nas/NasServices.h"
#include "objmodel/PropertyLists.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace filers {

// Makes an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'; an empty
// text gives ''.
inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Decimal text of an integer, used for every numeric value in the inserts.
inline std::string n(long long v) { return std::to_string(v); }

}  // namespace filers

class FilerTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        // Reset after the base set-up, so each test starts from the reset NAS state.
        kmnas::reset();
    }
    void TearDown() override
    {
        // Reset again before the base tear-down, so state one test left does not reach the next.
        kmnas::reset();
        LocalZorbitTest::TearDown();
    }

    // runSql returns an empty text on success; any other text fails the test. The ASSERT returns
    // only from this helper, so the calling test goes on running.
    void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }

    void addClient(int id, const std::string& name, int osId = 0, int releaseId = 0)
    {
        using namespace filers;
        // The host name is the name with .corp appended, and the display name repeats the name:
        // addClient(5, "box") stores net_hostname 'box.corp'.
        sql("INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId, releaseId, displayName) VALUES (" +
            n(id) + ", " + q(name) + ", " + q(name + ".corp") + ", " + n(osId) + ", " + n(releaseId) + ", " + q(name) +
            ")");
    }
    void addSubclient(int id, int clientId, int appType, int instance = 0, int backupSet = 0, int status = 0)
    {
        using namespace filers;
        // The subclient name comes from its id: id 3001 is stored as 'sc3001'.
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, "
            "subclientStatus) VALUES (" +
            n(id) + ", " + n(clientId) + ", " + n(appType) + ", " + n(instance) + ", " + n(backupSet) + ", " +
            q("sc" + n(id)) + ", " + n(status) + ")");
    }
    // A property row; current (modified 0) unless a time of replacement is given.
    void subclientProp(int id, const std::string& name, const std::string& value, int type = 7, long long created = 0,
                       long long modified = 0)
    {
        using namespace filers;
        // The type defaults to 7, the type the instance and agent helpers always write.
        sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
            n(id) + ", " + q(name) + ", " + n(type) + ", " + q(value) + ", " + n(created) + ", " + n(modified) + ")");
    }
    void clientProp(int id, const std::string& name, const std::string& value, int type = 7)
    {
        using namespace filers;
        sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
            n(id) + ", " + q(name) + ", " + n(type) + ", " + q(value) + ", 0, 0)");
    }
    void instanceProp(int id, const std::string& name, const std::string& value)
    {
        using namespace filers;
        sql("INSERT INTO APP_InstanceProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
            n(id) + ", " + q(name) + ", 7, " + q(value) + ", 0, 0)");
    }
    void agentProp(int clientId, int appType, const std::string& name, const std::string& value)
    {
        using namespace filers;
        // The component id is derived from the pair, so client 12 with type 62 gives 12062.
        const std::string component = n(clientId * 1000 + appType);
        // INSERT OR IGNORE lets a second property of the same client and type reuse the existing
        // name row instead of failing on the duplicate id.
        sql("INSERT OR IGNORE INTO APP_OVUName (id, clientId, appTypeId) VALUES (" + component + ", " + n(clientId) +
            ", " + n(appType) + ")");
        sql("INSERT INTO APP_OVUProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
            component + ", " + q(name) + ", 7, " + q(value) + ", 0, 0)");
    }

    // The texts of the captured lines, in order.
    static std::vector<std::string> texts(const EvLogCapture& log) { return log.texts(); }
    // True when line finds a captured record with that text.
    static bool logged(const EvLogCapture& log, const std::string& text) { return line(log, text) != nullptr; }
    // The captured line with that text, or null.
    static const EvLogRecord* line(const EvLogCapture& log, const std::string& text)
    {
        return testlog::findLine(log, text);
    }

    // One manager per test, built with the fixture; tests call it after inserting the rows it
    // reads.
    JMAppMgr mgr;
};
