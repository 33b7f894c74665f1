#pragma once
#include "Db/KMDBFamily.h"

#define ArchChunkAppSizeCalc_COLUMNS(COL) \
    COL(retVal, i)

KMDB_ROW_STRUCT(ArchChunkAppSizeCalc, ArchChunkAppSizeCalc_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ArchChunkAppSizeCalc_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchChunkAppSizeCalc);
    static constexpr const char* name = "ArchChunkAppSizeCalc";
    // The procedure's own name starts in lower case.
    static constexpr const char* objectName = "archChunkAppSizeCalc";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/archChunkAppSizeCalc";
    static constexpr const char* procStamp = "00010005003600040000";
    static constexpr const char* columnList = "retVal";
    static constexpr const char* structDef = "i|";
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%lld";
};
KMDB_SCHEMA_CLASS(ArchChunkAppSizeCalc);

// Inputs: job id (low 32 bits), three ints and a 64-bit size, passed through
// from the caller in order.
class ArchChunkAppSizeCalc : public KMDBProcedure<ArchChunkAppSizeCalc_def, ArchChunkAppSizeCalc_t2, kmdb::InInt,
                                                  kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt64> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(ArchChunkAppSizeCalc);
