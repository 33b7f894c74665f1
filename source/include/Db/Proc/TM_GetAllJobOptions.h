/*
 * Declares TM_GetAllJobOptions, which takes one 64-bit job id and returns rows of option type,
 * option id and option value. The row struct, the _def metadata and the class are tied together by
 * the KMDB macros and registered at the end.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define TM_GetAllJobOptions_COLUMNS(COL) \
    COL(o_type, i) \
    COL(o_optionId, b) \
    COL(o_value, S)

// Deep copies: fetched rows are kept in a list past the next fetch.
KMDB_ROW_STRUCT(TM_GetAllJobOptions, TM_GetAllJobOptions_COLUMNS, KMDB_COPY_BOTH);

struct TM_GetAllJobOptions_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(TM_GetAllJobOptions);
    static constexpr const char* name = "TM_GetAllJobOptions";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/TM_GetAllJobOptions";
    static constexpr const char* procStamp = "00010008000000000000";
    static constexpr const char* columnList = "o_type, o_optionId, o_value";
    // o_value is declared S, with no length, in the macro, so it appears here as a bare "s";
    // o_optionId stays "b".
    static constexpr const char* structDef = "i|b|s|";
    // The single %lld matches the one kmdb::InInt64 input.
    static constexpr const char* inputFormat = "%lld";
};
KMDB_SCHEMA_CLASS(TM_GetAllJobOptions);

// Input: job id.
class TM_GetAllJobOptions : public KMDBProcedure<TM_GetAllJobOptions_def, TM_GetAllJobOptions_t2, kmdb::InInt64> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(TM_GetAllJobOptions);
