/*
 * Declares the typed binding for JMIsDRIncrPossible: one integer goes in and one S column, o_xml,
 * comes out.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMIsDRIncrPossible_COLUMNS(COL) \
    COL(o_xml, S)

/* The S column makes this a KMDB_COPY_NONE row, like the other single-S results here. */
KMDB_ROW_STRUCT(JMIsDRIncrPossible, JMIsDRIncrPossible_COLUMNS, KMDB_COPY_NONE);

struct JMIsDRIncrPossible_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMIsDRIncrPossible);
    static constexpr const char* name = "JMIsDRIncrPossible";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMIsDRIncrPossible";
    static constexpr const char* procStamp = "00010004003400010000";
    static constexpr const char* columnList = "o_xml";
    /* s| with no length, because an S column carries none; compare s129 for sized columns. */
    static constexpr const char* structDef = "s|";
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMIsDRIncrPossible);

class JMIsDRIncrPossible : public KMDBProcedure<JMIsDRIncrPossible_def, JMIsDRIncrPossible_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMIsDRIncrPossible);
