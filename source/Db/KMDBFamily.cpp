/*
 * Keeps a process-wide registry of families, creates empty column values by type group, and
 * escapes text arguments for SQL. Registration ignores a repeated name, and lookup matches either
 * name without case.
 */
#include "Db/KMDBFamily.h"

#include "platform/db/TSqlAdapter.h"

#include <mutex>
#include <strings.h>

namespace kmdb {

// Groups 'b' and 'x' both get 64-bit values; any unknown group gets a string.
KMDBDataTypeBase* newColumnValue(char group)
{
    switch (group) {
    case 'i': return new KMDB_int();
    case 'f': return new KMDB_float();
    case 'b':
    case 'x': return new KMDB_int64();
    case 't': return new KMDB_datetime();
    default: return new KMDB_string();
    }
}

EscapedText InText::pass(TextArg s) { return EscapedText{escapeSqlText(s.str())}; }
EscapedText InNText::pass(TextArg s) { return EscapedText{escapeSqlText(s.str())}; }
EscapedText CurText::pass(TextArg s) { return EscapedText{escapeSqlText(s.str())}; }

namespace {
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::vector<FamilyInfo>& registry()
{
    // A local static is built on first use, so registrations made by other units' static
    // initialisers find it ready.
    static std::vector<FamilyInfo> r;
    return r;
}
} // namespace

bool registerFamily(const FamilyInfo& info)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    // The first registration of a name wins; a later one with the same name is dropped but still
    // returns true.
    for (const FamilyInfo& f : registry())
        if (std::strcmp(f.name, info.name) == 0)
            return true;
    registry().push_back(info);
    return true;
}

const std::vector<FamilyInfo>& families() { return registry(); }

const FamilyInfo* findFamily(const std::string& name)
{
    // Database names compare without case; a family is found by either name.
    for (const FamilyInfo& f : registry())
        if (strcasecmp(name.c_str(), f.name) == 0 || strcasecmp(name.c_str(), f.objectName) == 0)
            return &f;
    return nullptr;
}

} // namespace kmdb
