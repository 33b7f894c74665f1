// Zorbits found by name and clients' short names, read from the configuration tables.
#include "support/DbFixture.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMZorbit.h"

#include <string>

namespace {

// The fixture has three zorbits. 'O''Brien zone' uses the doubled quote of an SQL literal to store
// a name containing an apostrophe, and zorbit 9 has an empty alias. There is also one client, id
// 2, short name 'central'.
class ZorbitAndClient : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 5, 'Main Zorbit')");
        exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (7, 9, 'O''Brien zone')");
        exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (9, 1, '')");   // no alias
        exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (2, 'central', 'central.example.com')");
    }
};

TEST_P(ZorbitAndClient, ZorbitIdByName)
{
    // Each case gives a name, the return code expected for it, and the id expected afterwards. A
    // miss returns 100 and leaves the preset 99 in place.
    struct Case {
        const char* name;
        int rc;
        unsigned long id;
    } cases[] = {
        {"Main Zorbit", 0, 2},
        {"main zorbit", 0, 2},          // names compare without case
        {"O'Brien zone", 0, 7},         // a quote in the name stays inside the literal
        {"x' OR '1'='1", 100, 99},      // and cannot widen the condition
        {"", 100, 99},
        {"Nowhere", 100, 99},
    };
    for (const Case& c : cases) {
        unsigned long id = 99;
        // A fresh KMZorbit is built per name, so no state carries between cases.
        EXPECT_EQ(c.rc, KMZorbit(c.name).getZorbitId(id, nullptr)) << c.name;
        EXPECT_EQ(c.id, id) << c.name;
    }
    unsigned long id = 99;
    // A null name is cast to const char* to pick that constructor. It must behave as a miss,
    // returning 100.
    EXPECT_EQ(100, KMZorbit(static_cast<const char*>(nullptr)).getZorbitId(id, nullptr));
}

TEST_P(ZorbitAndClient, ReadsInsideTheCallersTransaction)
{
    // Both rows are inserted inside tran. Each lookup given &tran must see them, and after
    // rollback a lookup without a transaction must return 100.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (8, 1, 'Fresh')");
    exec("INSERT INTO APP_Client (id, name) VALUES (8, 'fresh client')");
    unsigned long id = 0;
    EXPECT_EQ(0, KMZorbit("Fresh").getZorbitId(id, &tran));
    EXPECT_EQ(8u, id);
    std::string name;
    EXPECT_EQ(0, KMClient(8).getShortName(name, &tran));
    EXPECT_EQ("fresh client", name);
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(100, KMZorbit("Fresh").getZorbitId(id, nullptr));
}

TEST_P(ZorbitAndClient, ShortNameById)
{
    std::string name = "unchanged";
    EXPECT_EQ(0, KMClient(2).getShortName(name, nullptr));
    EXPECT_EQ("central", name);

    name = "unchanged";
    // Client 3 does not exist: the code is 100 and the name keeps its earlier value.
    EXPECT_EQ(100, KMClient(3).getShortName(name, nullptr));
    EXPECT_EQ("unchanged", name);
}

TEST_P(ZorbitAndClient, DatabaseErrorsComeBackAsTheirCode)
{
    // With APP_Client dropped, the database error code itself comes back. It is neither 0 nor 100,
    // and the output string is untouched.
    exec("DROP TABLE APP_Client");
    std::string name = "unchanged";
    const int rc = KMClient(2).getShortName(name, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_EQ("unchanged", name);
}

INSTANTIATE_TEST_SUITE_P(Modes, ZorbitAndClient, ::testing::Values(1, 0), modeName);

} // namespace
