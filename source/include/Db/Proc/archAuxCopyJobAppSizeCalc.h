/*
 * Declares a procedure that takes three ints and one 64-bit value. It returns a status and two
 * 64-bit uncompressed sizes, one for the job and one for the attempt.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ArchAuxCopyJobAppSizeCalc_COLUMNS(COL) \
    COL(o_retVal, i) \
    COL(o_jobUnCompSize, b) \
    COL(o_attemptUnCompSize, b)

KMDB_ROW_STRUCT(ArchAuxCopyJobAppSizeCalc, ArchAuxCopyJobAppSizeCalc_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ArchAuxCopyJobAppSizeCalc_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchAuxCopyJobAppSizeCalc);
    // This is the upper-case spelling, the same one the macros use for the generated types such as
    // ArchAuxCopyJobAppSizeCalc_t2.
    static constexpr const char* name = "ArchAuxCopyJobAppSizeCalc";
    // The procedure's own name starts in lower case.
    static constexpr const char* objectName = "archAuxCopyJobAppSizeCalc";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/archAuxCopyJobAppSizeCalc";
    static constexpr const char* procStamp = "00010002000200040000";
    static constexpr const char* columnList = "o_retVal, o_jobUnCompSize, o_attemptUnCompSize";
    // "i" is for o_retVal, then "b" for each of the two 64-bit sizes.
    static constexpr const char* structDef = "i|b|b|";
    // The formats are three %d and then %lld, matching InInt, InInt, InInt, InInt64 in order, so
    // reordering either side breaks the match.
    static constexpr const char* inputFormat = "%d,%d,%d,%lld";
};
KMDB_SCHEMA_CLASS(ArchAuxCopyJobAppSizeCalc);

// Inputs: job id, the caller's second argument, attempt start time, attempt
// application size (64-bit).
class ArchAuxCopyJobAppSizeCalc : public KMDBProcedure<ArchAuxCopyJobAppSizeCalc_def, ArchAuxCopyJobAppSizeCalc_t2, kmdb::InInt,
                                                       kmdb::InInt, kmdb::InInt, kmdb::InInt64> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(ArchAuxCopyJobAppSizeCalc);
