/*
 * Keeps cached content entries as heap strings owned through pointers: BackupContent deletes them
 * in clear and in its destructor, copies them one by one and moves by swapping lists.
 * ApplBackupContent holds one BackupContent per content type, made on that type's first entry.
 */
#include "objmodel/ContentCache.h"

#include <utility>

BackupContent::BackupContent(const BackupContent& other)
{
    for (const std::string* entry : other.m_list)
        add(*entry);
}

BackupContent& BackupContent::operator=(const BackupContent& other)
{
    if (this != &other) {
        // The copy is built first, so a throw leaves this object unchanged; the old entries are
        // deleted with copy.
        BackupContent copy(other);
        std::swap(m_list, copy.m_list);
    }
    return *this;
}

BackupContent::BackupContent(BackupContent&& other) noexcept { std::swap(m_list, other.m_list); }

BackupContent& BackupContent::operator=(BackupContent&& other) noexcept
{
    if (this != &other) {
        clear();
        std::swap(m_list, other.m_list);
    }
    return *this;
}

BackupContent::~BackupContent() { clear(); }

void BackupContent::add(const std::string& entry)
{
    // The list holds the pointer only once the entry exists.
    std::string* copy = new std::string(entry);
    try {
        m_list.push_back(copy);
    } catch (...) {
        delete copy;
        throw;
    }
}

void BackupContent::clear()
{
    for (std::string* entry : m_list)
        delete entry;
    m_list.clear();
}

int ApplBackupContent::addToContentCache(unsigned int contentType, const char* text)
{
    // A null text is stored as an empty entry.
    m_content[contentType].add(text ? text : "");
    return 0;
}

const BackupContent* ApplBackupContent::getCachedContent(unsigned int contentType) const
{
    auto it = m_content.find(contentType);
    return it == m_content.end() ? nullptr : &it->second;
}
