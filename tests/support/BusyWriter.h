#pragma once
// A writer that holds the database on a thread of its own: what makes another
// writer wait past its timeout for real, not by injection.
#include "platform/db/DBtable.h"
#include "platform/db/WriterLock.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

// Holds the writer on a thread of its own until told to let go, or until a
// text shows up in the log file.
class BusyWriter {
public:
    BusyWriter(std::string logFile, std::string releaseOn)
        : m_logFile(std::move(logFile)), m_releaseOn(std::move(releaseOn))
    {
        std::future<int> started = m_holding.get_future();
        m_thread = std::thread([this] {
            DBtran tran;
            const int rc = tran.startTran();
            m_holding.set_value(rc);
            while (!m_release.load() && !(m_releaseOn.size() && logged()))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (rc == 0)
                tran.commitTran(false);
        });
        m_startCode = started.get();
    }
    ~BusyWriter() { release(); }
    void release()
    {
        m_release = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int startCode() const { return m_startCode; }

private:
    bool logged() const
    {
        std::ifstream in(m_logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find(m_releaseOn) != std::string::npos;
    }
    std::string m_logFile, m_releaseOn;
    std::atomic<bool> m_release{false};
    std::promise<int> m_holding;
    std::thread m_thread;
    int m_startCode = -1;
};

// Watches the writer lock's line from a thread of its own while it lives,
// looking about once a millisecond: whether a thread of this process stood
// in it at one of those looks. A wait between two looks goes unseen; one
// that lasts a writer timeout, as the waits it is meant for do, is seen
// however busy the machine.
class LineWatch {
public:
    LineWatch()
        : m_thread([this] {
              while (!m_stop.load()) {
                  if (kmdb::writerLock().inLine() > 0)
                      m_seen = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~LineWatch() { stop(); }
    // Ends the watch: true when a thread waited in line.
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen.load();
    }

private:
    std::atomic<bool> m_stop{false}, m_seen{false};
    std::thread m_thread;
};
