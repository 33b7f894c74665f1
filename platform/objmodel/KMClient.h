#pragma once
// A client (a machine managed by the zorbit) of the configuration.
#include <string>

class KMClient {
public:
    explicit KMClient(unsigned long clientId) : m_clientId(clientId) {}

    // The client's short name (its name inside the system). 0 with name set;
    // otherwise the database code (100: no such client) and name unchanged.
    // tran: a DBtran* or null.
    int getShortName(std::string& name, void* tran) const;

    unsigned long getId() const { return m_clientId; }

private:
    unsigned long m_clientId;
};
