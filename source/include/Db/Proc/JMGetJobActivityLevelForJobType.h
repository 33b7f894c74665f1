/*
 * Binds JMGetJobActivityLevelForJobType to KMDB: two int inputs, and each row holds one jobCount
 * int.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJobActivityLevelForJobType_COLUMNS(COL) \
    COL(jobCount, i)

/* The row's lone int field is copied member by member. */
KMDB_ROW_STRUCT(JMGetJobActivityLevelForJobType, JMGetJobActivityLevelForJobType_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetJobActivityLevelForJobType_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobActivityLevelForJobType);
    static constexpr const char* name = "JMGetJobActivityLevelForJobType";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobActivityLevelForJobType";
    static constexpr const char* procStamp = "00010001000200030000";
    static constexpr const char* columnList = "jobCount";
    static constexpr const char* structDef = "i|";
    /* Two %d slots, in the order of the two kmdb::InInt arguments of the class; the first value
       fills the first slot. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetJobActivityLevelForJobType);

/* The class adds nothing and takes the constructors of its KMDBProcedure base. */
class JMGetJobActivityLevelForJobType : public KMDBProcedure<JMGetJobActivityLevelForJobType_def, JMGetJobActivityLevelForJobType_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobActivityLevelForJobType);
