#pragma once
// Time stamps of the platform: the current time in milliseconds since the
// epoch, and a held time in seconds since the epoch.

class MDTime {
public:
    MDTime() = default;

    static long long getCurrentTimeInMSecs();

    // Holds the current time, or the given seconds since the epoch.
    void init();
    void init(long long secondsSinceEpoch) { m_seconds = secondsSinceEpoch; }
    long long getSecondsSince() const { return m_seconds; }

private:
    long long m_seconds = 0;
};
