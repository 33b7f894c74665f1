/*
 * Keeps an object's properties in an owned list in arrival order: addToPropCache appends,
 * updatePropCache replaces the entry of the same type and name or appends, and getProperties hands
 * out non-owning pointers to the entries.
 */
#include "objmodel/PropertyCache.h"

int ApplProperties::addToPropCache(const char* name, unsigned int type, const char* value, unsigned int number)
{
    m_props.push_back(std::make_unique<ApplProperty>(name, type, value, number));
    return 0;
}

int ApplProperties::addToPropCache(std::unique_ptr<ApplProperty> property)
{
    // A null property returns 1 and stores nothing.
    if (!property)
        return 1;
    m_props.push_back(std::move(property));
    return 0;
}

int ApplProperties::updatePropCache(ApplProperty* property)
{
    // The raw pointer is taken over, so the caller must not delete it afterwards.
    return updatePropCache(std::unique_ptr<ApplProperty>(property));
}

int ApplProperties::updatePropCache(std::unique_ptr<ApplProperty> property)
{
    if (!property)
        return 1;
    for (std::unique_ptr<ApplProperty>& held : m_props) {
        // Only the first entry matching both type and name is replaced. The old object is
        // destroyed, so pointers to it from an earlier getProperties no longer hold.
        if (held->getType() == property->getType() && held->getName() == property->getName()) {
            held = std::move(property);
            return 0;
        }
    }
    m_props.push_back(std::move(property));
    return 0;
}

int ApplProperties::getProperties(PropertiesList& list, void* tran)
{
    // list is cleared first, so it ends up holding only this cache's entries.
    list.clear();
    for (const std::unique_ptr<ApplProperty>& held : m_props)
        list.add(held.get());
    return 0;
}
