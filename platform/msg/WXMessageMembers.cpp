// Generic member access of tagged messages: members by member id, and the
// registry of member names that setMemberTestBit reads.
#include "platform/msg/WXMessageBase.h"

#include "platform/msg/MessageMemberNames.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

// Registry of member names shared by the whole process; the mutex guards ids both for lookups in
// setMemberTestBit and for additions in registerMemberName.
struct MemberNames {
    std::mutex mutex;
    std::map<std::tuple<int, int, std::string>, int> ids;  // (namespace, message, name) -> member id
};

// Fills the registry from the built-in table; when two entries share a (namespace, message, name)
// key, the later one wins because each assignment overwrites.
MemberNames* makeMemberNames()
{
    MemberNames* names = new MemberNames;
    size_t count = 0;
    const WXMemberNameEntry* known = wxKnownMemberNames(count);
    for (size_t i = 0; i < count; ++i)
        names->ids[std::make_tuple(known[i].namespaceNumber, known[i].messageNumber, std::string(known[i].name))] =
            known[i].memberId;
    return names;
}

MemberNames& memberNames()
{
    // Built once on first use, since function-local static initialisation is thread-safe, and
    // never deleted, so the registry stays valid for callers that run during static destruction.
    static MemberNames* names = makeMemberNames();
    return *names;
}

}  // namespace

// The trailing index arguments of these accessors are accepted but not read; each one reduces to
// the plain typed accessor for memberId.
bool WXMessageBase::isSet(int memberId, unsigned long, unsigned long) const { return has(memberId); }

long long WXMessageBase::getint64(int memberId, unsigned long, unsigned long) const
{
    // Widens whichever integral kind the member holds: a bool gives 1 or 0, and a UInt64 is cast,
    // so a value above the long long maximum comes back negative. Any other type, Double and
    // String included, yields 0.
    switch (fieldType(memberId)) {
    case WXFieldType::Int32:
        return getInt(memberId);
    case WXFieldType::Int64:
        return getInt64(memberId);
    case WXFieldType::UInt64:
        return static_cast<long long>(getUInt64(memberId));
    case WXFieldType::Bool:
        return getBool(memberId) ? 1 : 0;
    default:
        return 0;
    }
}

void WXMessageBase::setint64(int memberId, int, long long value, unsigned long, unsigned long)
{
    setInt64(memberId, value);
}

std::string WXMessageBase::getstring(int memberId, int, unsigned long, unsigned long) const
{
    return getString(memberId);
}

void WXMessageBase::setstring(int memberId, int, const std::string& value, unsigned long, unsigned long)
{
    setString(memberId, value);
}

std::vector<std::string> WXMessageBase::getliststring(int memberId, int, unsigned long, unsigned long) const
{
    return getStringList(memberId);
}

void WXMessageBase::setliststring(int memberId, int, const std::vector<std::string>& values, unsigned long,
                                  unsigned long)
{
    setStringList(memberId, values);
}

void WXMessageBase::setlistint(int memberId, int, const std::vector<long long>& values, unsigned long,
                               unsigned long)
{
    setInt64List(memberId, values);
}

std::vector<WXMessageBase> WXMessageBase::getlistobject(int memberId, int, unsigned long, unsigned long) const
{
    return getMessageList(memberId);
}

void WXMessageBase::setlistobject(int memberId, int, const std::vector<WXMessageBase>& values, unsigned long,
                                  unsigned long)
{
    setMessageList(memberId, values);
}

WXMessageBase* WXMessageBase::getObjectAccessor(bool create, bool, int memberId, int, unsigned long, unsigned long,
                                                int namespaceNumber, int messageNumber)
{
    // An existing nested message is returned as is, whatever create says; create only matters when
    // memberId holds no message.
    if (WXMessageBase* m = findMessage(memberId))
        return m;
    if (!create)
        return nullptr;
    // A member holding a value of another kind is replaced by the message.
    remove(memberId);
    return &getOrCreateMessage(memberId, namespaceNumber, messageNumber);
}

void WXMessageBase::setObjectAccessor(int memberId, int, const WXMessageBase& value, unsigned long, unsigned long)
{
    setMessage(memberId, value);
}

int WXMessageBase::setMemberTestBit(const char* name, bool set)
{
    // A null name, or a name not registered for this message's own namespace and message number,
    // gives WXMSG_ERR_BAD_FIELD.
    if (name == nullptr)
        return WXMSG_ERR_BAD_FIELD;
    int memberId = 0;
    {
        MemberNames& names = memberNames();
        std::lock_guard<std::mutex> lock(names.mutex);
        const auto it = names.ids.find(std::make_tuple(m_namespace, m_message, std::string(name)));
        if (it == names.ids.end())
            return WXMSG_ERR_BAD_FIELD;
        memberId = it->second;
    }
    // The lock covers only the lookup. Clearing removes the member; a known name with set true
    // changes nothing and still reports WXMSG_OK.
    if (!set)
        remove(memberId);
    return WXMSG_OK;
}

void WXMessageBase::registerMemberName(int namespaceNumber, int messageNumber, const std::string& name,
                                       int memberId)
{
    MemberNames& names = memberNames();
    std::lock_guard<std::mutex> lock(names.mutex);
    // Adds or overwrites, so registering a name again points it at the new member id.
    names.ids[std::make_tuple(namespaceNumber, messageNumber, name)] = memberId;
}
