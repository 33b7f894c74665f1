// Calls with no database open, and a DBtran that a close finds open: what
// each answers, and what stays.
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "platform/settings/KMGlobalParam.h"

#include <functional>
#include <string>
#include <thread>

namespace {
namespace closed_database {

kmdb::DatabaseOptions optionsFor(const std::string& folder, int writerTimeoutMs)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = writerTimeoutMs;
    return options;
}

bool saysNoDatabase() { return DBtable::getErrorStr(DB_MISUSE).find("no database is open") != std::string::npos; }

} // namespace closed_database

class ClosedDatabase : public DbTest {};

// Every entry point names the one thing wrong. Before, installSchema said
// "the transaction is not open" (its own rollback of the transaction it
// could not start spoke last), and so did a DBtran's end and an unopened
// cursor's fetch, though no transaction or cursor could have been opened.
TEST_F(ClosedDatabase, EveryCallSaysNoDatabaseIsOpen)
{
    using closed_database::saysNoDatabase;
    kmdb::closeDatabase();
    const struct {
        const char* call;
        std::function<int()> run;
    } calls[] = {
        {"installSchema", [] { return kmdb::installSchema(); }},
        {"executeNative", [] { return kmdb::executeNative("SELECT 1"); }},
        {"startTran", [] { return DBtran().startTran(); }},
        {"commitTran", [] { return DBtran().commitTran(false); }},
        {"rollbackTran", [] { return DBtran().rollbackTran(); }},
        {"rowInsert", [] { return insertItem(1, "one"); }},
        {"rowInsert in a DBtran", [] {
             DBtran tran;
             return insertItem(1, "one", "x", &tran);
         }},
        {"rowUpdate", [] { return KMTestItem(nullptr).rowUpdate(); }},
        {"rowUpdate with a SET list", [] { return KMTestItem(nullptr).rowUpdate("name = 'x'"); }},
        {"rowDelete", [] { return KMTestItem(nullptr).rowDelete(); }},
        {"getRowsInTable", [] {
             int code = 0;
             KMTestItem(nullptr).getRowsInTable(&code, true);
             return code;
         }},
        {"openCursor", [] { return KMTestItem(nullptr).openCursor(); }},
        {"fetchCursor", [] { return KMTestItem(nullptr).fetchCursor(); }},
        {"getOneRow", [] {
             KMTestItem t(nullptr);
             return getOneRow(&t, false, -1, 0);
         }},
        {"forEachRow", [] {
             KMTestItem t(nullptr);
             return kmdb::forEachRow(t, [](const KMTestItem_t&) {});
         }},
        {"a cursor family", [] { return countItems() == -DB_MISUSE ? DB_MISUSE : 0; }},
        {"a global setting", [] { return KMGlobalParam().set("ClosedDatabase", 1); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        kmdb::setLastError(DB_OK, "");
        EXPECT_EQ(DB_MISUSE, c.run());
        EXPECT_TRUE(saysNoDatabase()) << DBtable::getErrorStr(DB_MISUSE);
    }
}

// A DBtran open when the database closes, by its own thread or another,
// keeps its connection until it ends: the table objects joined to it read
// and write in it and its commit commits. The thread's other statements
// run outside it: with no database open they are refused, and after the
// next opening they run on a connection of that opening, a write waiting
// for the DBtran as another writer's would.
TEST_F(ClosedDatabase, ADBtranOpenAcrossTheCloseGoesOnAndCommits)
{
    using closed_database::optionsFor;
    using closed_database::saysNoDatabase;
    for (const bool closedElsewhere : {false, true}) {
        for (const bool reopened : {false, true}) {
            SCOPED_TRACE(std::string(closedElsewhere ? "closed by another thread" : "closed by its thread") +
                         (reopened ? ", opened again at once" : ", left closed"));
            openFresh();
            DBtran tran;
            ASSERT_EQ(0, tran.startTran());
            ASSERT_EQ(0, insertItem(1, "before", "x", &tran));
            if (closedElsewhere)
                std::thread([] { kmdb::closeDatabase(); }).join();
            else
                kmdb::closeDatabase();
            if (reopened) {
                ASSERT_EQ(0, kmdb::openDatabase(optionsFor(m_folder, 300)));
            }
            EXPECT_EQ(0, insertItem(2, "after", "x", &tran));
            KMTestItem read(&tran);
            read.setWhere("itemKey = 2");
            EXPECT_EQ(0, getOneRow(&read, false, -1, 0)) << "it reads its own write";
            const int alone = insertItem(3, "alone");
            const int native = kmdb::executeNative("INSERT INTO KMTestItem (itemKey, name) VALUES (4, 'native')");
            if (reopened) {
                EXPECT_EQ(DB_DEADLOCK, alone) << "waits for the DBtran, on a connection of the new opening";
                EXPECT_EQ(DB_DEADLOCK, native);
            } else {
                EXPECT_EQ(DB_MISUSE, alone);
                EXPECT_EQ(DB_MISUSE, native);
                EXPECT_TRUE(saysNoDatabase()) << DBtable::getErrorStr(DB_MISUSE);
            }
            EXPECT_EQ(0, tran.commitTran(false));
            if (!reopened) {
                ASSERT_EQ(0, kmdb::openDatabase(optionsFor(m_folder, 5000)));
            }
            EXPECT_EQ(2, countItems("itemKey IN (1, 2)")) << "both of the DBtran's rows committed";
            EXPECT_EQ(0, countItems("itemKey IN (3, 4)"));
            std::thread([] { EXPECT_EQ(0, insertItem(5, "beside")) << "the writer lock is free"; }).join();
        }
    }
}

} // namespace
