#pragma once
// A database of the SQL agent and its stream settings.
#include <string>

class KMSQLStreams {
public:
    KMSQLStreams() = default;

    unsigned long long logStreams() const { return m_logStreams; }
    void setLogStreams(unsigned long long count) { m_logStreams = count; }

private:
    unsigned long long m_logStreams = 0;
};

// Where the SQL agent's databases are read: the installation named by a
// focus. The type and the network object are the platform's and not used.
class KMSQLClassProperties {
public:
    KMSQLClassProperties(const std::string& focus, int type, void* network) : m_focus(focus), m_type(type) {}

    const std::string& focus() const { return m_focus; }
    int type() const { return m_type; }

private:
    std::string m_focus;
    int m_type;
};

class KMSQLDatabase {
public:
    KMSQLDatabase() = default;
    // A database of the installation those properties name (one database
    // serves one installation); the flag is the platform's and not used.
    KMSQLDatabase(const KMSQLClassProperties&, bool) {}

    // Loads the database of that id (APP_SQLDatabase) and its stream
    // settings: 1 when found, 0 when there is no such database, else the
    // database code. The server is the platform's and not used.
    int query(unsigned long long databaseId, void* server);

    KMSQLStreams* getStreams() { return &m_streams; }

private:
    KMSQLStreams m_streams;
};
