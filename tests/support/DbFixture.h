#pragma once
// A fresh database in a temporary folder for each test, in the binding mode
// the test is parameterised with.
#include "Db/KMDBSchema.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/FaultSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

// In every test program, the layer's connections check that SQLite is
// entered only with thread cancellation held off.
inline const bool kCancellationChecked = (kmdb::checkCancellationHeld(), true);

// Memory-backed when the machine has a shared-memory folder that may hold
// libraries too: a test database's commits then wait for no disk. What a test
// proves of crashes is about processes, which the page cache outlives.
inline const char* tempRoot()
{
    static const char* const root = [] {
        struct statvfs fs {};
        if (statvfs("/dev/shm", &fs) == 0 && (fs.f_flag & (ST_RDONLY | ST_NOEXEC)) == 0 &&
            access("/dev/shm", W_OK | X_OK) == 0)
            return "/dev/shm";
        return "/tmp";
    }();
    return root;
}

inline std::string makeTempFolder()
{
    std::string pattern = std::string(tempRoot()) + "/jmdb_test_XXXXXX";
    const char* dir = mkdtemp(&pattern[0]);
    return dir ? dir : "";
}

inline void removeFolder(const std::string& dir)
{
    if (dir.rfind(std::string(tempRoot()) + "/jmdb_test_", 0) == 0)
        (void)std::system(("rm -rf '" + dir + "'").c_str());
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override { openFresh(); }
    void TearDown() override
    {
        kmdb::clearFaults(); // a test that stopped half-way leaves none armed
        kmdb::closeDatabase();
        removeFolder(m_folder);
        m_folder.clear();
        DBtable::b_newDBBase = 1;
    }
    void openFresh(int writerTimeoutMs = 5000, size_t cursorMemoryBytes = kmdb::DatabaseOptions().cursorMemoryBytes)
    {
        if (!m_folder.empty()) {
            kmdb::closeDatabase();
            removeFolder(m_folder);
        }
        m_folder = makeTempFolder();
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = writerTimeoutMs;
        options.cursorMemoryBytes = cursorMemoryBytes;
        ASSERT_EQ(0, kmdb::openDatabase(options));
        std::string error;
        ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
    }
    void exec(const std::string& sql)
    {
        std::string error;
        ASSERT_EQ(0, kmdb::executeNative(sql, &error)) << error << "\n" << sql;
    }
    std::string m_folder;
};

// Runs a test in both binding modes: typed (1) and text-list (0).
class DbModeTest : public DbTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        DBtable::b_newDBBase = GetParam();
        DbTest::SetUp();
    }
};

inline std::string modeName(const ::testing::TestParamInfo<int>& info)
{
    return info.param ? "typed" : "textList";
}

// Runs a DbModeTest suite in both binding modes, typed first.
#define DB_MODES(Suite) INSTANTIATE_TEST_SUITE_P(Modes, Suite, ::testing::Values(1, 0), modeName)

// Inserts one row of a family, filled by fill(row).
template <class Table, class Fill>
int addRow(Fill fill, DBtran* tran = nullptr)
{
    Table t(tran);
    fill(*t.getDataPtr());
    return t.rowInsert(true);
}
