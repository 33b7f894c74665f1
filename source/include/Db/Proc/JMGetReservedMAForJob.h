/*
 * Declares the typed binding for JMGetReservedMAForJob, which takes one integer and returns one S
 * column, r_resp.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetReservedMAForJob_COLUMNS(COL) \
    COL(r_resp, S)

// KMDB_COPY_NONE, as for every row here that has an S column; rows whose columns are all i or
// sized s and u use KMDB_COPY_MEMBERWISE.
KMDB_ROW_STRUCT(JMGetReservedMAForJob, JMGetReservedMAForJob_COLUMNS, KMDB_COPY_NONE);

// One XML text, read whole through SprocWrapper. Input: the job id.
struct JMGetReservedMAForJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetReservedMAForJob);
    static constexpr const char* name = "JMGetReservedMAForJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetReservedMAForJob";
    static constexpr const char* procStamp = "00010003006400010000";
    static constexpr const char* columnList = "r_resp";
    // The S column is written as s| with no length, unlike sized columns such as s129.
    static constexpr const char* structDef = "s|";
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetReservedMAForJob);

class JMGetReservedMAForJob : public KMDBProcedure<JMGetReservedMAForJob_def, JMGetReservedMAForJob_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetReservedMAForJob);
