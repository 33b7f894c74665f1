#pragma once
// A column schema costs a typed value and a map entry for every column, and
// a table object builds one each time it is made. So the schema of a table
// object that ends is put back in the state of a new one and kept on its
// thread for the next table object of the family; one that no longer has a
// new one's shape is deleted as before.
#include "Db/KMDBRowBase.h"
#include "platform/db/DBtable.h"

#include <cstddef>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace kmdb {

// A family's column map with no values, built once: a schema copies it (no
// name comparisons) and fills in its own values. order[k] is the table
// position of the map's k-th entry (the last column of that name).
struct ColumnMapPrototype {
    std::map<std::string, KMDBDataTypeBase*> map;
    std::vector<int> order;
};
ColumnMapPrototype columnMapPrototype(const KMDBColumnDesc* columns, int count);
// Step 2 of a schema's construction: a value-less typed value per column,
// in m_columns in table order and in m_columnMap by name.
void fillColumnValues(KMDBRowBase& row, const ColumnMapPrototype& prototype, const KMDBColumnDesc* columns,
                      int count);

// What a new schema of a family holds.
struct SchemaShape {
    const KMDBColumnDesc* columns;
    int count;
    const ColumnMapPrototype* prototype;
    const char* const* keys; // null entries are no key
    size_t keyCount;
    const char* serial;
};
// Puts a used schema back in the state of a new one of that shape: every
// value without a value, not updated, its texts empty. False when its
// columns, values or keys are no longer a new one's.
bool resetColumnSchema(KMDBRowBase& schema, const SchemaShape& shape);

template <class Schema>
class SchemaShelf {
public:
    static KMDBRowBase* take()
    {
        if (!gone()) {
            std::vector<KMDBRowBase*>& kept = shelf().kept;
            if (!kept.empty()) {
                KMDBRowBase* schema = kept.back();
                kept.pop_back();
                return schema;
            }
        }
        return new Schema;
    }
    static void give(KMDBRowBase* schema)
    {
        if (!schema)
            return;
        if (gone() || typeid(*schema) != typeid(Schema) || shelf().kept.size() >= kKept ||
            !static_cast<Schema*>(schema)->resetAsNew()) {
            delete schema;
            return;
        }
        shelf().kept.push_back(schema);
    }

private:
    static constexpr size_t kKept = 4;
    struct Shelf {
        std::vector<KMDBRowBase*> kept;
        ~Shelf()
        {
            gone() = true; // table objects ending later on this thread delete theirs
            for (KMDBRowBase* schema : kept)
                delete schema;
        }
    };
    static Shelf& shelf()
    {
        thread_local Shelf s;
        return s;
    }
    static bool& gone()
    {
        thread_local bool g = false;
        return g;
    }
};

} // namespace kmdb
