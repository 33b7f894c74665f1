/*
 * Holds a message's fields in a store behind m_fields that stays null until the first setter, so
 * reads of an empty message never allocate. Each setter emplaces the exact variant alternative,
 * replacing whatever the id held. Each getter falls back to a default or an empty result when the
 * id is absent or holds another type. Nested messages and lists are copied in by value, copy and
 * copy-assignment duplicate the whole store, and moves hand it over. Equality checks both
 * messages' numbers first, then their fields.
 */
#include "platform/msg/WXMessageBase.h"
#include "platform/msg/WXMessageFields.h"

#include <cmath>
#include <utility>

namespace {

// With == alone a NaN never equals itself, so two NaN fields would make equal messages compare
// unequal; 0.0 and -0.0 still match through ==.
bool sameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameValue(const WXValue& a, const WXValue& b)
{
    // Different alternatives never match: an int 5 and a long long 5 in the same id make the
    // messages unequal.
    if (a.index() != b.index())
        return false;
    if (const double* d = std::get_if<double>(&a))
        return sameDouble(*d, std::get<double>(b));
    // For nested messages and message lists the variant's == calls WXMessageBase::operator==, so
    // the NaN rule applies at every depth.
    return a == b;
}

}  // namespace

// ---- WXMessageBase ----

WXMessageBase::WXMessageBase(int namespaceNumber, int messageNumber, const char* tagName)
    : m_namespace(namespaceNumber), m_message(messageNumber), m_tagName(tagName)
{
}

// A null store stays null; otherwise the copy owns its own duplicate of every field, nested
// messages included.
WXMessageBase::WXMessageBase(const WXMessageBase& other)
    : m_namespace(other.m_namespace),
      m_message(other.m_message),
      m_tagName(other.m_tagName),
      m_fields(other.m_fields ? std::make_unique<Fields>(*other.m_fields) : nullptr)
{
}

// other keeps its numbers and tag name but ends with no fields.
WXMessageBase::WXMessageBase(WXMessageBase&& other) noexcept
    : m_namespace(other.m_namespace),
      m_message(other.m_message),
      m_tagName(other.m_tagName),
      m_fields(std::move(other.m_fields))
{
}

WXMessageBase& WXMessageBase::operator=(const WXMessageBase& other)
{
    if (this != &other) {
        // Copy first: other may be nested inside this message.
        std::unique_ptr<Fields> copy = other.m_fields ? std::make_unique<Fields>(*other.m_fields) : nullptr;
        m_namespace = other.m_namespace;
        m_message = other.m_message;
        m_tagName = other.m_tagName;
        m_fields = std::move(copy);
    }
    return *this;
}

// other's store is taken before this one's old store is released, so the move still works when
// other lives inside this message.
WXMessageBase& WXMessageBase::operator=(WXMessageBase&& other) noexcept
{
    if (this != &other) {
        m_namespace = other.m_namespace;
        m_message = other.m_message;
        m_tagName = other.m_tagName;
        std::unique_ptr<Fields> taken = std::move(other.m_fields);
        // After the swap, taken holds this message's old store, which is destroyed at the end of
        // the block.
        m_fields.swap(taken);
    }
    return *this;
}

WXMessageBase::~WXMessageBase() = default;

// Only writers call this; const readers test m_fields for null instead.
WXMessageBase::Fields& WXMessageBase::fields()
{
    if (!m_fields)
        m_fields = std::make_unique<Fields>();
    return *m_fields;
}

std::string WXMessageBase::getTagName() const
{
    if (m_tagName != nullptr)
        return m_tagName;
    // With no tag name, a JobManager::AdminJobDetailsXml shows as "WXMessage 21/66".
    return "WXMessage " + std::to_string(m_namespace) + "/" + std::to_string(m_message);
}

bool WXMessageBase::has(int id) const { return m_fields && m_fields->values.count(id) != 0; }

WXFieldType WXMessageBase::fieldType(int id) const
{
    if (!m_fields)
        return WXFieldType::None;
    const auto it = m_fields->values.find(id);
    return it == m_fields->values.end() ? WXFieldType::None : typeOf(it->second);
}

// False both when the message has no store and when the id is absent.
bool WXMessageBase::remove(int id) { return m_fields && m_fields->values.erase(id) != 0; }

// Drops the store entirely; fieldCount is 0 and has is false for every id afterwards.
void WXMessageBase::clear() { m_fields.reset(); }

size_t WXMessageBase::fieldCount() const { return m_fields ? m_fields->values.size() : 0; }

// Ids come out in the store's iteration order.
std::vector<int> WXMessageBase::fieldIds() const
{
    std::vector<int> ids;
    if (m_fields)
        for (const auto& entry : m_fields->values)
            ids.push_back(entry.first);
    return ids;
}

// Typed access through one helper pair; emplace avoids the variant's
// converting assignment (a text must never turn into a bool).
#define WX_FIELD_ACCESSORS(Name, T)                                                     \
    void WXMessageBase::set##Name(int id, T value)                                      \
    {                                                                                   \
        fields().values[id].emplace<std::decay_t<T>>(value);                            \
    }                                                                                   \
    std::decay_t<T> WXMessageBase::get##Name(int id, T defaultValue) const              \
    {                                                                                   \
        if (m_fields) {                                                                 \
            const auto it = m_fields->values.find(id);                                  \
            if (it != m_fields->values.end())                                           \
                if (const auto* v = std::get_if<std::decay_t<T>>(&it->second))          \
                    return *v;                                                          \
        }                                                                               \
        return defaultValue;                                                            \
    }

// The type must match exactly: a value set with setInt(4, 7) reads back from getInt64(4) as the
// default 0, not 7.
WX_FIELD_ACCESSORS(Int, int)
WX_FIELD_ACCESSORS(Int64, long long)
WX_FIELD_ACCESSORS(UInt64, unsigned long long)
WX_FIELD_ACCESSORS(Bool, bool)
WX_FIELD_ACCESSORS(Double, double)
WX_FIELD_ACCESSORS(String, const std::string&)

#undef WX_FIELD_ACCESSORS

void WXMessageBase::setInt64List(int id, const std::vector<long long>& values)
{
    // A list given to the generic set replaces any scalar or message the id held.
    fields().values[id].emplace<std::vector<long long>>(values);
}

std::vector<long long> WXMessageBase::getInt64List(int id) const
{
    if (m_fields) {
        const auto it = m_fields->values.find(id);
        if (it != m_fields->values.end())
            if (const auto* v = std::get_if<std::vector<long long>>(&it->second))
                return *v;
    }
    return {};
}

void WXMessageBase::setStringList(int id, const std::vector<std::string>& values)
{
    fields().values[id].emplace<std::vector<std::string>>(values);
}

std::vector<std::string> WXMessageBase::getStringList(int id) const
{
    if (m_fields) {
        const auto it = m_fields->values.find(id);
        if (it != m_fields->values.end())
            if (const auto* v = std::get_if<std::vector<std::string>>(&it->second))
                return *v;
    }
    return {};
}

void WXMessageBase::setMessage(int id, const WXMessageBase& message)
{
    WXMessageBase copy(message);  // message may live inside this field
    fields().values[id].emplace<WXMessageBase>(std::move(copy));
}

const WXMessageBase* WXMessageBase::findMessage(int id) const
{
    if (!m_fields)
        return nullptr;
    const auto it = m_fields->values.find(id);
    return it == m_fields->values.end() ? nullptr : std::get_if<WXMessageBase>(&it->second);
}

WXMessageBase* WXMessageBase::findMessage(int id)
{
    // Reuses the const lookup; the pointer refers to this message's own store.
    return const_cast<WXMessageBase*>(static_cast<const WXMessageBase*>(this)->findMessage(id));
}

bool WXMessageBase::getMessage(int id, WXMessageBase& out) const
{
    const WXMessageBase* m = findMessage(id);
    if (m == nullptr)
        return false;
    // out takes the nested message's namespace and message numbers along with its fields, whatever
    // numbers it had before.
    out = *m;
    return true;
}

WXMessageBase& WXMessageBase::getOrCreateMessage(int id, int namespaceNumber, int messageNumber)
{
    if (WXMessageBase* m = findMessage(id))
        return *m;
    // A field holding any other type is replaced; a string at id becomes an empty message of the
    // given numbers.
    return fields().values[id].emplace<WXMessageBase>(namespaceNumber, messageNumber);
}

void WXMessageBase::setMessageList(int id, const std::vector<WXMessageBase>& messages)
{
    // Copied before the field is touched, since messages may be this very list.
    std::vector<WXMessageBase> copy(messages);
    fields().values[id].emplace<std::vector<WXMessageBase>>(std::move(copy));
}

void WXMessageBase::addToMessageList(int id, const WXMessageBase& message)
{
    WXMessageBase copy(message);
    WXValue& value = fields().values[id];
    // When the id holds anything else, such as an int, it is replaced by a one-element list.
    if (auto* list = std::get_if<std::vector<WXMessageBase>>(&value))
        list->push_back(std::move(copy));
    else
        value.emplace<std::vector<WXMessageBase>>(1, std::move(copy));
}

std::vector<WXMessageBase> WXMessageBase::getMessageList(int id) const
{
    // Returns a copy; changing it leaves the stored list as it was.
    if (m_fields) {
        const auto it = m_fields->values.find(id);
        if (it != m_fields->values.end())
            if (const auto* v = std::get_if<std::vector<WXMessageBase>>(&it->second))
                return *v;
    }
    return {};
}

size_t WXMessageBase::messageListSize(int id) const
{
    if (m_fields) {
        const auto it = m_fields->values.find(id);
        if (it != m_fields->values.end())
            if (const auto* v = std::get_if<std::vector<WXMessageBase>>(&it->second))
                return v->size();
    }
    return 0;
}

// Tag names are not compared, so two classes with the same numbers can be equal.
bool WXMessageBase::operator==(const WXMessageBase& other) const
{
    if (m_namespace != other.m_namespace || m_message != other.m_message)
        return false;
    if (fieldCount() != other.fieldCount())
        return false;
    if (fieldCount() == 0) // either side may hold an emptied store or none
        return true;
    // Equal counts let both stores be walked side by side, pairing fields by position in iteration
    // order.
    auto a = m_fields->values.begin();
    auto b = other.m_fields->values.begin();
    for (; a != m_fields->values.end(); ++a, ++b)
        if (a->first != b->first || !sameValue(a->second, b->second))
            return false;
    return true;
}
