/*
 * Declares the KMDB binding for JMGetJobsForMA: one int input, and rows of one o_jobId int each.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJobsForMA_COLUMNS(COL) \
    COL(o_jobId, i)

// Member-wise copying of a single int field.
KMDB_ROW_STRUCT(JMGetJobsForMA, JMGetJobsForMA_COLUMNS, KMDB_COPY_MEMBERWISE);

// Input: the media agent's client id.
struct JMGetJobsForMA_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobsForMA);
    static constexpr const char* name = "JMGetJobsForMA";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobsForMA";
    static constexpr const char* procStamp = "00010002004400010000";
    static constexpr const char* columnList = "o_jobId";
    static constexpr const char* structDef = "i|";
    // The lone %d pairs with the single kmdb::InInt argument.
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetJobsForMA);

// Adds no members and inherits KMDBProcedure's constructors.
class JMGetJobsForMA : public KMDBProcedure<JMGetJobsForMA_def, JMGetJobsForMA_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobsForMA);
