/*
 * Declares the typed binding for JMUpdateCCR, a procedure that takes two integers and returns no
 * result columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* The list is empty, so the row struct, columnList and structDef all describe no columns. */
#define JMUpdateCCR_COLUMNS(COL)

KMDB_ROW_STRUCT(JMUpdateCCR, JMUpdateCCR_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMUpdateCCR_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMUpdateCCR);
    static constexpr const char* name = "JMUpdateCCR";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMUpdateCCR";
    static constexpr const char* procStamp = "00010016005400080000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    /* Two %d for the two kmdb::InInt. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMUpdateCCR);

class JMUpdateCCR : public KMDBProcedure<JMUpdateCCR_def, JMUpdateCCR_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMUpdateCCR);
