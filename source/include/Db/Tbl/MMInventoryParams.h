/*
 * Declares MMInventoryParams, whose rows tie a medium to a drive pool, slot, volume and library,
 * along with the originating job id held as high and low halves and a search status. It has no
 * keys, serial column or orderBy. Its four media-manager foreign keys are all false, and rows are
 * removed by source job through the low-then-high index.
 */
#pragma once
#include "Db/KMDBFamily.h"

// OrigJobId_h and OrigJobId_l hold the two halves of one job id; a query on both halves matches
// the index's low-then-high column order.
#define MMInventoryParams_COLUMNS(COL) \
    COL(MediaId, i) \
    COL(DrivePoolId, i) \
    COL(SlotId, i) \
    COL(VolumeId, i) \
    COL(LibraryId, i) \
    COL(OrigJobId_h, i) \
    COL(OrigJobId_l, i) \
    COL(SearchStatus, i)

KMDB_ROW_STRUCT(MMInventoryParams, MMInventoryParams_COLUMNS, KMDB_COPY_MEMBERWISE);

struct MMInventoryParams_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(MMInventoryParams);
    static constexpr const char* name = "MMInventoryParams";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/MMInventoryParams";
    static constexpr const char* revision = "1.4.304.2";
    static constexpr const char* columnList =
        "MediaId, DrivePoolId, SlotId, VolumeId, LibraryId, OrigJobId_h, OrigJobId_l, SearchStatus";
    // Eight int columns give eight i codes; the id halves stay separate ints here.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|";
    // Media-manager objects: kept in the key map, not enforced.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"MMDrivePool", {{"DrivePoolId", "DrivePoolId"}}, false},
        {"MMSlot", {{"SlotId", "SlotId"}}, false},
        {"MMVolume", {{"VolumeId", "VolumeId"}}, false},
        {"MMLibrary", {{"LibraryId", "LibraryId"}}, false}
    };
    // A source job's rows are deleted by its id halves, low half first.
    static constexpr const char* indexes[] = {"OrigJobId_l, OrigJobId_h"};
};
KMDB_SCHEMA_CLASS(MMInventoryParams);

class MMInventoryParams : public KMDBTable<MMInventoryParams_def, MMInventoryParams_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(MMInventoryParams);
