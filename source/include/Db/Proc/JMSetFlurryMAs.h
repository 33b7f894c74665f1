/*
 * Declares the typed binding for JMSetFlurryMAs, which takes two integers and returns one i
 * column, errorCode. Its row struct, column definitions and schema class all come from the
 * single-entry COLUMNS macro.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMSetFlurryMAs_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMSetFlurryMAs, JMSetFlurryMAs_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMSetFlurryMAs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMSetFlurryMAs);
    static constexpr const char* name = "JMSetFlurryMAs";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMSetFlurryMAs";
    static constexpr const char* procStamp = "00010004001400020000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* Two %d for the two kmdb::InInt; inputs 8 and 2 give 8,2. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMSetFlurryMAs);

class JMSetFlurryMAs : public KMDBProcedure<JMSetFlurryMAs_def, JMSetFlurryMAs_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMSetFlurryMAs);
