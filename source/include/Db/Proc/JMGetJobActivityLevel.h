/*
 * Declares the KMDB binding for JMGetJobActivityLevel, which takes one int and returns rows with a
 * single ActivityLevel int.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJobActivityLevel_COLUMNS(COL) \
    COL(ActivityLevel, i)

/* One int field, copied member by member. */
KMDB_ROW_STRUCT(JMGetJobActivityLevel, JMGetJobActivityLevel_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetJobActivityLevel_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobActivityLevel);
    static constexpr const char* name = "JMGetJobActivityLevel";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobActivityLevel";
    static constexpr const char* procStamp = "00010008021000030000";
    static constexpr const char* columnList = "ActivityLevel";
    static constexpr const char* structDef = "i|";
    /* One %d matching the one kmdb::InInt argument; adding an input needs both a slot here and a
       template argument. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetJobActivityLevel);

class JMGetJobActivityLevel : public KMDBProcedure<JMGetJobActivityLevel_def, JMGetJobActivityLevel_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobActivityLevel);
