/*
 * Declares the typed binding for JMUpdateSnapTapeWF, which takes seven integers and returns one i
 * column, errorCode. The single-entry column list feeds the row struct, columnList and structDef
 * in the same order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMUpdateSnapTapeWF_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMUpdateSnapTapeWF, JMUpdateSnapTapeWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMUpdateSnapTapeWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMUpdateSnapTapeWF);
    static constexpr const char* name = "JMUpdateSnapTapeWF";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMUpdateSnapTapeWF";
    static constexpr const char* procStamp = "v1.1.2.4.50.1";
    static constexpr const char* columnList = "errorCode";
    /* One i| for the single column. */
    static constexpr const char* structDef = "i|";
    /* Seven %d, one per kmdb::InInt, matched by position; inputs 1 through 7 give 1,2,3,4,5,6,7. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMUpdateSnapTapeWF);

class JMUpdateSnapTapeWF : public KMDBProcedure<JMUpdateSnapTapeWF_def, JMUpdateSnapTapeWF_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMUpdateSnapTapeWF);
