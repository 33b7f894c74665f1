/*
 * Binds JMGetMAForJob to KMDB: one int input, and each row holds the int o_maClientID.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetMAForJob_COLUMNS(COL) \
    COL(o_maClientID, i)

// The one-int row is copied member by member.
KMDB_ROW_STRUCT(JMGetMAForJob, JMGetMAForJob_COLUMNS, KMDB_COPY_MEMBERWISE);

// Input: the backup-set id.
struct JMGetMAForJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetMAForJob);
    static constexpr const char* name = "JMGetMAForJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetMAForJob";
    static constexpr const char* procStamp = "00010001000200010000";
    static constexpr const char* columnList = "o_maClientID";
    static constexpr const char* structDef = "i|";
    // A single %d for the single kmdb::InInt argument.
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetMAForJob);

// Inherits its constructors from KMDBProcedure and adds nothing.
class JMGetMAForJob : public KMDBProcedure<JMGetMAForJob_def, JMGetMAForJob_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetMAForJob);
