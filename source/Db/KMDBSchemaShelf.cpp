// Column schemas: the family's column map built once, a new schema's values,
// and a used schema put back in a new one's state.
#include "Db/KMDBSchemaShelf.h"

#include "Db/KMDBFamily.h"

#include <cstring>
#include <type_traits>

namespace kmdb {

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

namespace {

// Texts keep their buffer, unless a large text left a large one behind.
inline void emptyText(std::string& s)
{
    if (s.capacity() > 256)
        std::string().swap(s);
    else
        s.clear();
}

template <class T>
bool resetAs(KMDBDataTypeBase* v)
{
    if (typeid(*v) != typeid(T))
        return false;
    T& typed = *static_cast<T*>(v);
    if constexpr (std::is_same_v<T, KMDB_string>)
        emptyText(typed.m_value);
    else
        typed.m_value = decltype(typed.m_value)();
    return true;
}

// A value as newColumnValue makes it for the group.
bool resetValue(KMDBDataTypeBase* v, char group)
{
    if (!v)
        return false;
    bool same;
    switch (group) {
    case 'i': same = resetAs<KMDB_int>(v); break;
    case 'f': same = resetAs<KMDB_float>(v); break;
    case 'b':
    case 'x': same = resetAs<KMDB_int64>(v); break;
    case 't': same = resetAs<KMDB_datetime>(v); break;
    default: same = resetAs<KMDB_string>(v); break;
    }
    if (!same)
        return false;
    v->m_isNull = true;
    v->m_updated = KMDB_NOT_UPDATED;
    v->m_auxFlag = false;
    emptyText(v->m_text);
    emptyText(v->m_auxText);
    v->m_textValid = false;
    v->m_auxValue = 0;
    return true;
}

} // namespace

bool resetColumnSchema(KMDBRowBase& s, const SchemaShape& shape)
{
    // The map holds the values of m_columns: the layer only ever reads it.
    if (!s.m_generated || s.m_columns.size() != static_cast<size_t>(shape.count) ||
        s.m_columnMap.size() != shape.prototype->map.size())
        return false;
    size_t key = 0;
    for (size_t i = 0; i < shape.keyCount; ++i) {
        if (!shape.keys[i])
            continue;
        if (key >= s.m_primaryKeys.size() || s.m_primaryKeys[key] != shape.keys[i])
            return false;
        ++key;
    }
    if (key != s.m_primaryKeys.size() || s.m_serialColumn != (shape.serial ? shape.serial : ""))
        return false;
    for (int i = 0; i < shape.count; ++i)
        if (!resetValue(s.m_columns[static_cast<size_t>(i)], shape.columns[i].group))
            return false;
    return true;
}

} // namespace kmdb
