#include "Db/KMDBFamily.h"

#include "platform/db/TSqlAdapter.h"

#include <mutex>
#include <strings.h>

namespace kmdb {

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

ColumnMapPrototype columnMapPrototype(const KMDBColumnDesc* columns, int count)
{
    ColumnMapPrototype p;
    std::map<std::string, int> last;
    for (int i = 0; i < count; ++i)
        last[columns[i].name] = i;
    for (const auto& kv : last) {
        p.map.emplace_hint(p.map.end(), kv.first, nullptr);
        p.order.push_back(kv.second);
    }
    return p;
}

void fillColumnValues(KMDBRowBase& row, const ColumnMapPrototype& prototype, const KMDBColumnDesc* columns, int count)
{
    row.m_columns.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        row.m_columns.push_back(newColumnValue(columns[i].group));
    row.m_columnMap = prototype.map;
    size_t k = 0;
    for (auto& kv : row.m_columnMap)
        kv.second = row.m_columns[static_cast<size_t>(prototype.order[k++])];
}

EscapedText InText::pass(const char* s) { return EscapedText{escapeSqlText(orEmpty(s))}; }
EscapedText InNText::pass(const char* s) { return EscapedText{escapeSqlText(orEmpty(s))}; }
EscapedText CurText::pass(const char* s) { return EscapedText{escapeSqlText(orEmpty(s))}; }

namespace {
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::vector<FamilyInfo>& registry()
{
    static std::vector<FamilyInfo> r;
    return r;
}
} // namespace

bool registerFamily(const FamilyInfo& info)
{
    std::lock_guard<std::mutex> lock(registryMutex());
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
