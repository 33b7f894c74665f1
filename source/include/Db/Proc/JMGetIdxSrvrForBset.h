/*
 * Declares the KMDB binding for JMGetIdxSrvrForBset: one int input, and rows of two unsized texts
 * followed by three ints.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The two S columns carry no size, unlike s columns, and structDef shows them as a bare s.
#define JMGetIdxSrvrForBset_COLUMNS(COL) \
    COL(o_idxSrvrCN, S) \
    COL(o_idxSrvrHostName, S) \
    COL(o_kmdPort, i) \
    COL(o_evmgrcPort, i) \
    COL(o_idxDbEngineType, i)

// Rows are read and turned into connect texts at once; never copied.
KMDB_ROW_STRUCT(JMGetIdxSrvrForBset, JMGetIdxSrvrForBset_COLUMNS, KMDB_COPY_NONE);

struct JMGetIdxSrvrForBset_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetIdxSrvrForBset);
    static constexpr const char* name = "JMGetIdxSrvrForBset";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetIdxSrvrForBset";
    static constexpr const char* procStamp = "v1.5.64.1.68.1";
    // columnList names the five columns in macro order, with the texts first.
    static constexpr const char* columnList = "o_idxSrvrCN, o_idxSrvrHostName, o_kmdPort, o_evmgrcPort, o_idxDbEngineType";
    static constexpr const char* structDef = "s|s|i|i|i|";
    // A single %d for the class's only kmdb::InInt argument.
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetIdxSrvrForBset);

// Input: backup-set id.
class JMGetIdxSrvrForBset : public KMDBProcedure<JMGetIdxSrvrForBset_def, JMGetIdxSrvrForBset_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetIdxSrvrForBset);
