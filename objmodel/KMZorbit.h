#pragma once
// A zorbit (managed domain) of the configuration, known by its name.
#include <string>

class KMZorbit {
public:
    explicit KMZorbit(const std::string& name) : m_name(name) {}
    explicit KMZorbit(const char* name) : m_name(name ? name : "") {}

    // The id of the zorbit whose alias name this is (names compare without
    // case). 0 with id set; otherwise the database code (100: no such zorbit,
    // or an empty name) and id unchanged. tran: a DBtran* or null.
    int getZorbitId(unsigned long& id, void* tran) const;

    const std::string& getName() const { return m_name; }

private:
    std::string m_name;
};
