// The selective virtual machine of a job: the instance UUID first, then the
// GUID, an item per call, and the clients listed by their property.
#include "VirtualizationSupport.h"

#include "Db/Tbl/JMMisc.h"
#include "objmodel/ClientProperties.h"

namespace {

using namespace vmt;
using kmobj::PropOwner;

// Sets up live job 100 and clients 31 to 34. The UUIDs and GUIDs are arranged so that one client's
// GUID equals another's UUID and two clients share a GUID, which exposes UUID precedence and which
// of two GUID matches is taken.
class SelectiveVM : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        addJobWithLiveRow(100);
        for (int client : {31, 32, 33, 34})
            addClient(client, "vm-" + std::to_string(client));
        setUuid(32, "uuid-a");
        setUuid(33, "uuid-b");
        setGuid(34, "uuid-a");  // a GUID equal to another client's UUID
        setGuid(31, "guid-c");
        setGuid(33, "guid-c");  // two clients of one GUID
    }
    static void setUuid(int client, const std::string& value)
    {
        // A failed ASSERT_EQ in a void helper returns only from the helper, so the failure is
        // recorded but the calling SetUp carries on.
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, client, KM_PROP_VIRTUAL_SERVER_INSTANCE_UUID,
                                    kmobj::PROP_TYPE_TEXT, value, nullptr));
    }
    static void setGuid(int client, const std::string& value)
    {
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, client, KM_PROP_VIRTUAL_SERVER_GUID, kmobj::PROP_TYPE_TEXT,
                                    value, nullptr));
    }
    // The clients of the job's selective-VM items, in the order added.
    static std::vector<int> selected()
    {
        std::vector<int> out;
        // Reads the JMMisc rows of job 100 with item type 81 in id order. getNextRow returns 0
        // while rows remain, each row must carry attribute 0, and its intData is the client id.
        JMMisc t(nullptr);
        t.setWhere("jobId = 100 AND itemType = 81");
        t.setOrderBy("id");
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0) {
            EXPECT_EQ(0, t.getDataPtr()->attribute);
            out.push_back(t.getDataPtr()->intData);
        }
        t.closeCursor();
        return out;
    }
    KMManageDBForJM db;
};
DB_MODES(SelectiveVM);

TEST_P(SelectiveVM, TheInstanceUuidWinsThenTheGuidAndEveryCallAddsAnItem)
{
    struct Case {
        const char* what;
        std::string identifier;
        bool found;
        int client;
    };
    // The cases run in order against one job and each successful call appends an item, so expected
    // accumulates. 'uuid-a' picks 32 by UUID even though 34 has it as GUID, and the quoted text
    // matches nothing and adds no item.
    const Case cases[] = {
        {"by instance UUID, never by GUID", "uuid-a", true, 32},
        {"UUID compared without case", "UUID-B", true, 33},
        {"by GUID only: the first of two", "guid-c", true, 31},
        {"neither", "nothing", false, 0},
        {"quotes are only text", "x' OR '1'='1", false, 0},
    };
    std::vector<int> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.found, db.setSelectiveVMClientId(100, kLocalZorbit, c.identifier, nullptr));
        if (c.found)
            expected.push_back(c.client);
        EXPECT_EQ(expected, selected());
    }
    // Again: a second item, the first one kept.
    EXPECT_TRUE(db.setSelectiveVMClientId(100, kLocalZorbit, "uuid-a", nullptr));
    expected.push_back(32);
    EXPECT_EQ(expected, selected());
}

TEST_P(SelectiveVM, ClientsAreListedByTheirProperty)
{
    // Clients come back in id order, 31 then 33, and after 31's GUID is replaced only 33 matches.
    // Once statements on APP_ClientProp fail, the listing returns nonzero with an error text and
    // setSelectiveVMClientId returns false.
    ClientProperties any(0);
    std::list<ClientWithProperty> clients;
    std::string error;
    ASSERT_EQ(0, any.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, "guid-c", error));
    ASSERT_EQ(2u, clients.size());
    EXPECT_EQ(31UL, clients.front().clientId);
    EXPECT_EQ("vm-31", clients.front().clientName);
    EXPECT_EQ(33UL, clients.back().clientId);
    // A value replaced is no longer found.
    setGuid(31, "guid-d");
    clients.clear();
    ASSERT_EQ(0, any.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, "guid-c", error));
    ASSERT_EQ(1u, clients.size());
    EXPECT_EQ(33UL, clients.front().clientId);

    failStatementsOn("APP_ClientProp");
    EXPECT_NE(0, any.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, "guid-c", error));
    EXPECT_NE("", error);
    EXPECT_FALSE(db.setSelectiveVMClientId(100, kLocalZorbit, "uuid-a", nullptr));
}

}  // namespace
