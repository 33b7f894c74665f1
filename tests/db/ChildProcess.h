#pragma once
// The second process of the multi-process tests (db_child), started with its
// standard input and output on pipes, and what the tests check of the files
// it left.
#include "support/OtherProgram.h"

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct Child {
    pid_t pid = -1;
    int out = -1; // the child's stdout
    int in = -1;  // the child's stdin

    // Closes the child's standard input: a holder lets go on that.
    void release()
    {
        if (in >= 0)
            ::close(in);
        in = -1;
    }

    // Reads one line of the child's output ("" at its end).
    std::string readLine()
    {
        std::string line;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    int wait()
    {
        release();
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
};

inline Child spawnChild(const std::vector<std::string>& args)
{
    // Close-on-exec: another child started later must not hold this one's
    // pipes open (a holder would then never see its input close).
    int fds[2], input[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(input, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    std::vector<char*> argv;
    std::string path = JM_DB_CHILD;
    argv.push_back(path.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    if (posix_spawn(&c.pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ::close(input[0]);
    c.out = fds[0];
    c.in = input[1];
    return c;
}

// Closes the children's input as a case ends, however it ends: a holder or
// a busy process stops on that.
struct ReleaseOnExit {
    std::vector<Child>& children;
    ~ReleaseOnExit()
    {
        for (Child& c : children)
            c.release();
    }
};

// What a busy process (db_child busy) reports once told to stop: its
// commits and failed writes (-1 each when it said no such line), and its
// exit code.
struct BusyReport {
    int committed = -1;
    int errors = -1;
    int exit = -1;
    std::string line; // what it said
};

inline BusyReport stopBusy(Child& c)
{
    BusyReport r;
    c.release();
    r.line = c.readLine();
    if (std::sscanf(r.line.c_str(), "committed %d errors %d", &r.committed, &r.errors) != 2)
        r.committed = r.errors = -1;
    r.exit = c.wait();
    return r;
}

// PRAGMA integrity_check through a connection of its own.
inline std::string integrity(const std::string& folder)
{
    sqlite3* db = nullptr;
    std::string result;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}
