#pragma once
// Helpers of the facade tests: a database of their own for checks that run
// in a fresh process, settings, and raised events.
#include "support/DbFixture.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/event/EvEvent.h"
#include "platform/settings/KMGlobalParam.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// An open database in a folder of its own, removed again at the end.
class ScopedDatabase {
public:
    ScopedDatabase()
    {
        m_folder = makeTempFolder();
        kmdb::DatabaseOptions options;
        options.folder = m_folder;
        options.writerTimeoutMs = 30000;
        m_rc = kmdb::openDatabase(options);
        if (m_rc == 0)
            m_rc = kmdb::installSchema(&m_error);
    }
    ~ScopedDatabase()
    {
        kmdb::closeDatabase();
        removeFolder(m_folder);
    }
    ScopedDatabase(const ScopedDatabase&) = delete;
    ScopedDatabase& operator=(const ScopedDatabase&) = delete;

    // "" when the database is ready, else why not.
    std::string problem() const { return m_rc == 0 ? "" : "database: " + std::to_string(m_rc) + " " + m_error; }

private:
    std::string m_folder;
    std::string m_error;
    int m_rc = 0;
};

// Runs SQLite-dialect statements; "" or the error.
inline std::string runSql(const std::string& sql)
{
    std::string error;
    return kmdb::executeNative(sql, &error) == 0 ? "" : error + " in: " + sql;
}

// Writes a local configuration value.
inline int setLocalConfig(const char* key, const char* name, const std::string& value)
{
    return KMGlobalParam().set(kmpiSettingName(key, name), value);
}

inline int setLocalZorbitId(const std::string& id) { return setLocalConfig(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID, id); }

// How many of the recorded events have that id.
inline int countEvents(unsigned int id)
{
    int n = 0;
    for (const EvRecordedEvent& e : EvEventRecorder::events())
        n += e.id == id;
    return n;
}

constexpr unsigned int kZorbitIdUnavailable = 0x130000A4;

// Ends a fresh-process check. A fixture's database set up in that process
// (its TearDown never runs there) goes with it.
[[noreturn]] inline void exitWithVerdict(const std::string& failure)
{
    if (!failure.empty())
        std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
    std::fflush(stderr);
    const std::string folder = kmdb::isDatabaseOpen() ? kmdb::databaseOptions().folder : "";
    kmdb::closeDatabase();
    removeFolder(folder);
    std::_Exit(failure.empty() ? 0 : 1);
}

// Runs check (returning "" or what went wrong) in a new process of this test
// program, where no process-wide cache of the library has been filled yet.
// A sanitizer's report in that process fails the test too.
#define EXPECT_IN_FRESH_PROCESS(check)                                                     \
    do {                                                                                   \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                    \
        EXPECT_EXIT(exitWithVerdict((check)()), ::testing::ExitedWithCode(0),              \
                    ::testing::Not(::testing::HasSubstr("Sanitizer")));                    \
    } while (0)

// Collects failures of a fresh-process check in one text.
class Verdict {
public:
    // setupProblem: "" or why the check could not start.
    explicit Verdict(const std::string& setupProblem = "")
    {
        if (!setupProblem.empty())
            fail(setupProblem);
    }
    template <class A, class B>
    void equal(const char* what, const A& expected, const B& actual)
    {
        if (!(expected == actual))
            m_text += std::string(what) + ": expected " + show(expected) + ", got " + show(actual) + "; ";
    }
    void fail(const std::string& what) { m_text += what + "; "; }
    const std::string& text() const { return m_text; }

private:
    static std::string show(const std::string& s) { return "\"" + s + "\""; }
    static std::string show(const char* s) { return show(std::string(s)); }
    template <class T>
    static std::string show(const T& v)
    {
        return std::to_string(v);
    }
    std::string m_text;
};
