#pragma once
// Properties of configuration entities and the per-object cache of them.
#include <cstddef>
#include <list>
#include <memory>
#include <string>

class ApplProperty {
public:
    ApplProperty(const char* name, unsigned int type, const char* value, unsigned int number)
        : m_name(name ? name : ""), m_type(type), m_value(value ? value : ""), m_number(number)
    {
    }
    virtual ~ApplProperty() = default;

    const std::string& getName() const { return m_name; }
    unsigned int getType() const { return m_type; }
    const std::string& getValue() const { return m_value; }
    unsigned int getNumber() const { return m_number; }

private:
    std::string m_name;
    unsigned int m_type;
    std::string m_value;
    unsigned int m_number;
};

// A view of cached properties: the pointers stay valid while the cache that
// gave them lives and is not changed.
class PropertiesList {
public:
    using const_iterator = std::list<const ApplProperty*>::const_iterator;

    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }
    size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    void add(const ApplProperty* property) { m_list.push_back(property); }
    void clear() { m_list.clear(); }

private:
    std::list<const ApplProperty*> m_list;
};

class ApplProperties {
public:
    ApplProperties() = default;
    virtual ~ApplProperties() = default;
    // Owns its properties: one cache per object, never shared by a copy.
    ApplProperties(const ApplProperties&) = delete;
    ApplProperties& operator=(const ApplProperties&) = delete;

    // Appends a property. 0.
    int addToPropCache(const char* name, unsigned int type, const char* value, unsigned int number);
    // Takes the property and appends it (of a class of its own). 0;
    // non-zero for a null property.
    int addToPropCache(std::unique_ptr<ApplProperty> property);
    // Takes the property: it replaces the cached one of the same name and type,
    // or is appended. 0; non-zero for a null property.
    int updatePropCache(ApplProperty* property);
    int updatePropCache(std::unique_ptr<ApplProperty> property);

    // The cached properties in the order they came. 0.
    virtual int getProperties(PropertiesList& list, void* tran = nullptr);

    size_t propCacheSize() const { return m_props.size(); }
    void clearPropCache() { m_props.clear(); }

private:
    std::list<std::unique_ptr<ApplProperty>> m_props;
};
