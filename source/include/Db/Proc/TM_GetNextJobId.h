/*
 * Declares TM_GetNextJobId, a procedure with no inputs whose single int result column is the new
 * job id.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define TM_GetNextJobId_COLUMNS(COL) \
    COL(newJobId, i)

KMDB_ROW_STRUCT(TM_GetNextJobId, TM_GetNextJobId_COLUMNS, KMDB_COPY_MEMBERWISE);

struct TM_GetNextJobId_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(TM_GetNextJobId);
    static constexpr const char* name = "TM_GetNextJobId";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/TM_GetNextJobId";
    static constexpr const char* procStamp = "00010003020000020000";
    static constexpr const char* columnList = "newJobId";
    /* No inputFormat is given, which matches the class's template list: it names no kmdb input
       types after the row type. */
    static constexpr const char* structDef = "i|";
};
KMDB_SCHEMA_CLASS(TM_GetNextJobId);

class TM_GetNextJobId : public KMDBProcedure<TM_GetNextJobId_def, TM_GetNextJobId_t2> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(TM_GetNextJobId);
