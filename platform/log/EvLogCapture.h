#pragma once
// Captures the log lines written on the current thread while the object
// lives, whatever the log level, so that a caller can check exact texts.
// Captures nest: every live capture of the thread receives each line.
#include <cstddef>
#include <string>
#include <vector>

struct EvLogRecord {
    int level = 0;
    std::string tag;
    long long jobId = 0;
    std::string text;
    std::string file;  // set by log_error only
    int line = 0;      // set by log_error only
};

class EvLogCapture {
public:
    // With passThrough the lines are also written to the log as usual;
    // without it they are only captured.
    explicit EvLogCapture(bool passThrough = false);
    ~EvLogCapture();
    EvLogCapture(const EvLogCapture&) = delete;
    EvLogCapture& operator=(const EvLogCapture&) = delete;

    const std::vector<EvLogRecord>& records() const { return m_records; }
    std::vector<std::string> texts() const;
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    void clear() { m_records.clear(); }

private:
    friend class EvDebug;
    bool m_passThrough;
    EvLogCapture* m_outer;
    std::vector<EvLogRecord> m_records;
};
