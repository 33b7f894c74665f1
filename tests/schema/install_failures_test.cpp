// Schema installation reports every failure, its reads too, and leaves the
// schema as it was: it runs in one transaction.
#include "support/DbFixture.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBFamily.h"
#include "platform/db/ServiceQuery.h"

#include <string>
#include <vector>

namespace {
namespace install_failures {

class InstallFailures : public DbTest {
protected:
    static int count(const char* table, const std::string& condition)
    {
        JMGetRowCount c(nullptr);
        c.setValues(table, condition.c_str());
        const int rc = getOneRow(&c, false, -1, 0);
        return rc == 0 ? c.getDataPtr()->rowCount : -rc;
    }
    // A number the layer reads, or minus the read's code.
    static long long number(const std::string& sql, const std::vector<kmdb::ServiceValue>& values = {})
    {
        long long n = 0;
        const int rc = kmdb::serviceRead("", sql, values, [&n](const kmdb::ServiceRow& row) { n = row.integer(0); });
        return rc == 0 ? n : -rc;
    }
    static long long hasColumn(const char* table, const char* column)
    {
        return number("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2", {table, column});
    }
    static long long userVersion() { return number("SELECT user_version FROM pragma_user_version"); }
};

// Two tables made before their families named an extra column: the read of
// the second table's columns fails, and the first one's column, added by
// then, goes with the rest.
TEST_F(InstallFailures, AFailedReadOfATablesColumnsFailsTheInstallationWhole)
{
    std::vector<std::string> order; // as installation reads them
    for (const kmdb::FamilyInfo& f : kmdb::families())
        if (f.extraColumns && f.headerType == KMDB_TABLE)
            order.push_back(f.objectName);
    for (const char* table : {"NBDRDiff", "NBDRFull"}) {
        ASSERT_NE(order.end(), std::find(order.begin(), order.end(), table)) << table;
        exec(std::string("ALTER TABLE ") + table + " DROP COLUMN jobStatus");
    }
    exec("PRAGMA user_version = 0"); // installs again
    const std::string second =
        std::find(order.begin(), order.end(), "NBDRDiff") < std::find(order.begin(), order.end(), "NBDRFull")
            ? "NBDRFull"
            : "NBDRDiff";
    kmdb::injectFault(kmdb::FaultKind::Read, second, DB_STORAGE);
    std::string error;
    EXPECT_EQ(DB_STORAGE, kmdb::installSchema(&error));
    EXPECT_NE(std::string::npos, error.find("injected fault on read of " + second)) << error;
    EXPECT_EQ(0, hasColumn("NBDRDiff", "jobStatus"));
    EXPECT_EQ(0, hasColumn("NBDRFull", "jobStatus"));
    EXPECT_EQ(0, userVersion()) << "no stamp for a schema not installed";
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, second));

    error.clear();
    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(1, hasColumn("NBDRDiff", "jobStatus"));
    EXPECT_EQ(1, hasColumn("NBDRFull", "jobStatus"));
    EXPECT_NE(0, userVersion());
}

// The stamp is read again once everything is written: a failure there fails
// the installation too, and what it wrote goes.
TEST_F(InstallFailures, AFailedReadOfTheStampFailsTheInstallationWhole)
{
    exec("DELETE FROM KMDBProcedure WHERE name = 'JMUpdateCCR'");
    // The first read (its open and its row) finds the procedure missing; the
    // second, after the writes, fails.
    kmdb::injectFault(kmdb::FaultKind::Read, "sqlite_master", DB_STORAGE, 1, 2);
    std::string error;
    EXPECT_EQ(DB_STORAGE, kmdb::installSchema(&error));
    EXPECT_NE(std::string::npos, error.find("injected fault")) << error;
    EXPECT_EQ(0, count("KMDBProcedure", "name = 'JMUpdateCCR'")) << "the procedure put back went with the rest";

    ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(1, count("KMDBProcedure", "name = 'JMUpdateCCR'"));
}

} // namespace install_failures
} // namespace
