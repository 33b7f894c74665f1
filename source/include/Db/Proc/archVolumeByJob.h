/*
 * Declares archVolumeByJob, which takes four ints. It returns rows pairing an archive copy with a
 * volume and its media: ids and flags for both, a unique id and a bar code as bounded strings, and
 * the media type.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The two string columns carry the size 257, which structDef repeats as s257, so changing one
// without the other breaks the match.
#define ArchVolumeByJob_COLUMNS(COL) \
    COL(o_archCopyId, i) \
    COL(o_volumeId, i) \
    COL(o_volumeFlags, i) \
    COL(o_mediaId, i) \
    COL(o_uniqueId, s, 257) \
    COL(o_barCode, s, 257) \
    COL(o_mediaTypeId, i) \
    COL(o_mediaFlags, i)

KMDB_ROW_STRUCT(ArchVolumeByJob, ArchVolumeByJob_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ArchVolumeByJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchVolumeByJob);
    static constexpr const char* name = "ArchVolumeByJob";
    // The procedure's own name starts in lower case.
    static constexpr const char* objectName = "archVolumeByJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/archVolumeByJob";
    static constexpr const char* procStamp = "00010010021000010000";
    static constexpr const char* columnList = "o_archCopyId, o_volumeId, o_volumeFlags, o_mediaId, o_uniqueId, o_barCode, o_mediaTypeId, o_mediaFlags";
    static constexpr const char* structDef = "i|i|i|i|s257|s257|i|i|";
    // Four %d, one for each kmdb::InInt of the class, in order.
    static constexpr const char* inputFormat = "%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(ArchVolumeByJob);

class ArchVolumeByJob : public KMDBProcedure<ArchVolumeByJob_def, ArchVolumeByJob_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(ArchVolumeByJob);
