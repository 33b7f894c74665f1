/*
 * Declares ArchGroup, the storage-policy table, keyed, ordered and serial on id. Each row names
 * its defaultCopy and defaultSnapCopy, and holds a 577-character name, a free-text description,
 * stream, block-size and auxiliary-copy alert settings, a media password, time-zone settings, an
 * extension timestamp with its encrypted form, and logSP. The defaultCopy index finds the policies
 * that use a given copy, and archGroupCopy rows point back through archGroupId.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ArchGroup_COLUMNS(COL) \
    COL(id, i) \
    COL(defaultCopy, i) \
    COL(name, u, 577) \
    COL(description, U) \
    COL(maxStreams, i) \
    COL(type, i) \
    COL(incrSP, i) \
    COL(origZBzorbitID, i) \
    COL(origZBarchGroupId, i) \
    COL(defaultSnapCopy, i) \
    COL(SIBlockSizeKB, i) \
    COL(AuxCopyAlertGB, i) \
    COL(AuxCopyAlertDays, i) \
    COL(flags, i) \
    COL(mediaPassword, s, 2049) \
    COL(TimeZoneType, i) \
    COL(TimeZone, s, 256) \
    COL(SubclientExtensionTimeStamp, i) \
    COL(SubclientExtensionTimeStampEncrypted, s, 2049) \
    COL(logSP, i)

// Read in place through the table object; never copied.
KMDB_ROW_STRUCT(ArchGroup, ArchGroup_COLUMNS, KMDB_COPY_NONE);

struct ArchGroup_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchGroup);
    static constexpr const char* name = "ArchGroup";
    static constexpr const char* objectName = "archGroup";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/archGroup";
    static constexpr const char* revision = "1.49.66.4";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList =
        "id, defaultCopy, name, description, maxStreams, type, incrSP, origZBzorbitID, origZBarchGroupId, "
        "defaultSnapCopy, SIBlockSizeKB, AuxCopyAlertGB, AuxCopyAlertDays, flags, mediaPassword, TimeZoneType, "
        "TimeZone, SubclientExtensionTimeStamp, SubclientExtensionTimeStampEncrypted, logSP";
    // The sizes follow the COL macro: u577 for name, a bare u for description, s2049 for
    // mediaPassword and the encrypted timestamp, and s256 for TimeZone.
    static constexpr const char* structDef = "i|i|u577|u|i|i|i|i|i|i|i|i|i|i|s2049|i|s256|i|s2049|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // The policies whose default copy a given copy writes to.
    static constexpr const char* indexes[] = {"defaultCopy"};
};
KMDB_SCHEMA_CLASS(ArchGroup);

class ArchGroup : public KMDBTable<ArchGroup_def, ArchGroup_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ArchGroup);
