#pragma once
// A database of the SQL agent and its stream settings.

class KMSQLStreams {
public:
    KMSQLStreams() = default;

    unsigned long long logStreams() const { return m_logStreams; }
    void setLogStreams(unsigned long long count) { m_logStreams = count; }

private:
    unsigned long long m_logStreams = 0;
};

class KMSQLDatabase {
public:
    KMSQLDatabase() = default;

    KMSQLStreams* getStreams() { return &m_streams; }

private:
    KMSQLStreams m_streams;
};
