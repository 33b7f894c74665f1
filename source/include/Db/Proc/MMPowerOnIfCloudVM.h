/*
 * Declares the typed binding for MMPowerOnIfCloudVM, which takes five integers and returns one i
 * column, o_retCode. Its definition has the same fields as the JM bindings: name, headerType,
 * headerPath, procStamp, columnList, structDef and inputFormat.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define MMPowerOnIfCloudVM_COLUMNS(COL) \
    COL(o_retCode, i)

KMDB_ROW_STRUCT(MMPowerOnIfCloudVM, MMPowerOnIfCloudVM_COLUMNS, KMDB_COPY_MEMBERWISE);

struct MMPowerOnIfCloudVM_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(MMPowerOnIfCloudVM);
    static constexpr const char* name = "MMPowerOnIfCloudVM";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/MMPowerOnIfCloudVM";
    static constexpr const char* procStamp = "00010001000200150000";
    static constexpr const char* columnList = "o_retCode";
    static constexpr const char* structDef = "i|";
    /* Five %d, one per kmdb::InInt, matched by position. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(MMPowerOnIfCloudVM);

class MMPowerOnIfCloudVM : public KMDBProcedure<MMPowerOnIfCloudVM_def, MMPowerOnIfCloudVM_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(MMPowerOnIfCloudVM);
