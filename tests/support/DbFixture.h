#pragma once
// A fresh database in a temporary folder for each test, in the binding mode
// the test is parameterised with.
#include "Db/KMDBSchema.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/FaultSeam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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
    std::error_code ignored;
    if (dir.rfind(std::string(tempRoot()) + "/jmdb_test_", 0) == 0)
        std::filesystem::remove_all(dir, ignored);
}

// A database file installed once by this very build of the test program,
// kept beside the program; "" when none can be made. Installing the schema
// afresh is most of a short test's time, and each test runs in a process of
// its own. The name carries the program file's size and time, so a rebuild
// never meets a file of other code.
inline std::string installedTemplate()
{
    static const std::string path = []() -> std::string {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        struct stat st {};
        if (ec || stat(exe.c_str(), &st) != 0)
            return "";
        const std::string prefix = exe.filename().string() + ".schema-";
        const fs::path made = exe.parent_path() /
            (prefix + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec) + ".db");
        if (fs::exists(made, ec))
            return made.string();

        const std::string scratch = makeTempFolder();
        kmdb::DatabaseOptions options;
        options.folder = scratch;
        bool ok = !scratch.empty() && kmdb::openDatabase(options) == 0 && kmdb::installSchema() == 0;
        kmdb::closeDatabase(); // folds the log into main.db
        // Copied under a name of this process's, then renamed: processes
        // making it at once each put a whole file in place.
        const fs::path part = made.string() + "." + std::to_string(getpid());
        ok = ok && fs::copy_file(fs::path(scratch) / "main.db", part, fs::copy_options::overwrite_existing, ec) &&
             std::rename(part.c_str(), made.c_str()) == 0;
        removeFolder(scratch);
        fs::remove(part, ec);
        if (!ok)
            return "";
        for (const fs::directory_entry& e : fs::directory_iterator(exe.parent_path(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name.rfind(made.filename().string(), 0) != 0)
                fs::remove(e.path(), ec); // an earlier build's
        }
        return made.string();
    }();
    return path;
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
        const std::string installed = installedTemplate();
        m_folder = makeTempFolder();
        std::error_code ec;
        if (!installed.empty())
            std::filesystem::copy_file(installed, m_folder + "/main.db", ec);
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
