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
#include <unistd.h>

inline std::string makeTempFolder()
{
    char pattern[] = "/tmp/jmdb_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

inline void removeFolder(const std::string& dir)
{
    if (dir.rfind("/tmp/jmdb_test_", 0) == 0)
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
