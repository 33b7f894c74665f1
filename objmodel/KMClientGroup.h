#pragma once
// A client group of the configuration (APP_ClientGroup), known by its id.
#include <string>

class KMClientGroup {
public:
    explicit KMClientGroup(unsigned long groupId) : m_groupId(groupId) {}

    // 0 with the group's name; otherwise 100 (no such group) or the database
    // code, and name unchanged. tran: a DBtran* or null.
    int getName(std::string& name, void* tran) const;

    unsigned long getId() const { return m_groupId; }

private:
    unsigned long m_groupId;
};
