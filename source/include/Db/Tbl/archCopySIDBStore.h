/*
 * Declares ArchCopySIDBStore, which links a storage-policy copy to a deduplication store for each
 * ZorbitId, with flags and two b data-size totals. The triple CopyId, SIDBStoreId, ZorbitId is
 * both the key and the sort order, and objectName spells the name with a lowercase first letter.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ArchCopySIDBStore_COLUMNS(COL) \
    COL(CopyId, i) \
    COL(SIDBStoreId, i) \
    COL(ZorbitId, i) \
    COL(flags, i) \
    COL(TotalDataSizeBytes, b) \
    COL(InstancedDataSizeBytes, b)

// Rows are copied memberwise, and every column is a fixed-size i or b.
KMDB_ROW_STRUCT(ArchCopySIDBStore, ArchCopySIDBStore_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ArchCopySIDBStore_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchCopySIDBStore);
    static constexpr const char* name = "ArchCopySIDBStore";
    static constexpr const char* objectName = "archCopySIDBStore";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/archCopySIDBStore";
    static constexpr const char* revision = "1.3.52.1";
    static constexpr const char* orderBy = "CopyId, SIDBStoreId, ZorbitId";
    static constexpr const char* columnList = "CopyId, SIDBStoreId, ZorbitId, flags, TotalDataSizeBytes, InstancedDataSizeBytes";
    static constexpr const char* structDef = "i|i|i|i|b|b|";
    static constexpr const char* keys[] = {"CopyId", " SIDBStoreId", " ZorbitId"};
    // CopyId matches archGroupCopy.id, and SIDBStoreId matches IdxSIDBStore's own SIDBStoreId.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"archGroupCopy", {{"CopyId", "id"}}, false},
        {"IdxSIDBStore", {{"SIDBStoreId", "SIDBStoreId"}}, false}
    };
    // The copies that use a deduplication store.
    static constexpr const char* indexes[] = {"SIDBStoreId"};
};
KMDB_SCHEMA_CLASS(ArchCopySIDBStore);

class ArchCopySIDBStore : public KMDBTable<ArchCopySIDBStore_def, ArchCopySIDBStore_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ArchCopySIDBStore);
