#pragma once
// A point in time of the configuration (seconds since the epoch; 0 = no time),
// and a backup reference time, which carries the kind of reference it is.

class KMDate {
public:
    KMDate() = default;
    explicit KMDate(long long secondsSinceEpoch) : m_seconds(secondsSinceEpoch) {}
    virtual ~KMDate() = default;

    long long toUnixTime() const { return m_seconds; }

private:
    long long m_seconds = 0;
};

class BackupRefTime : public KMDate {
public:
    // No time yet, to receive a read.
    explicit BackupRefTime(int refTimeType) : m_refTimeType(refTimeType) {}
    BackupRefTime(int refTimeType, const KMDate& date) : KMDate(date), m_refTimeType(refTimeType) {}
    ~BackupRefTime() override = default;

    int getRefTimeType() const { return m_refTimeType; }

private:
    int m_refTimeType;
};
