#pragma once
// Backup content (the entries of one content type) and the per-object cache
// of an entity's content by content type.
#include <cstddef>
#include <list>
#include <map>
#include <string>

class BackupContent {
public:
    BackupContent() = default;
    BackupContent(const BackupContent& other);
    BackupContent& operator=(const BackupContent& other);
    BackupContent(BackupContent&& other) noexcept;
    BackupContent& operator=(BackupContent&& other) noexcept;
    ~BackupContent();

    // The entries in content order; owned by this object.
    const std::list<std::string*>& getList() const { return m_list; }
    void add(const std::string& entry);
    size_t size() const { return m_list.size(); }
    void clear();

private:
    std::list<std::string*> m_list;
};

class ApplBackupContent {
public:
    ApplBackupContent() = default;
    virtual ~ApplBackupContent() = default;
    ApplBackupContent(const ApplBackupContent&) = delete;
    ApplBackupContent& operator=(const ApplBackupContent&) = delete;

    // Appends an entry to the content of that type. 0.
    int addToContentCache(unsigned int contentType, const char* text);
    // The cached content of a type, or null when none came.
    const BackupContent* getCachedContent(unsigned int contentType) const;
    void clearContentCache() { m_content.clear(); }

    ApplBackupContent& setContentCaseSensitive()
    {
        m_caseSensitive = 1;
        return *this;
    }
    ApplBackupContent& setContentCaseInsensitive()
    {
        m_caseSensitive = 0;
        return *this;
    }
    bool isContentCaseSensitive() const { return m_caseSensitive != 0; }

private:
    std::map<unsigned int, BackupContent> m_content;
    unsigned char m_caseSensitive = 0;
};
