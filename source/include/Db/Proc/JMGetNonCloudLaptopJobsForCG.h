/*
 * Declares the typed binding for JMGetNonCloudLaptopJobsForCG: one integer goes in and rows of a
 * single i column, o_jobId, come out. The name, column list and struct definition all describe
 * that one column, and the class only inherits the KMDBProcedure constructors.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetNonCloudLaptopJobsForCG_COLUMNS(COL) \
    COL(o_jobId, i)

KMDB_ROW_STRUCT(JMGetNonCloudLaptopJobsForCG, JMGetNonCloudLaptopJobsForCG_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetNonCloudLaptopJobsForCG_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetNonCloudLaptopJobsForCG);
    static constexpr const char* name = "JMGetNonCloudLaptopJobsForCG";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetNonCloudLaptopJobsForCG";
    static constexpr const char* procStamp = "00010001000400040000";
    static constexpr const char* columnList = "o_jobId";
    static constexpr const char* structDef = "i|";
    /* A single %d for the single kmdb::InInt; an input of 5 renders as 5. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetNonCloudLaptopJobsForCG);

class JMGetNonCloudLaptopJobsForCG : public KMDBProcedure<JMGetNonCloudLaptopJobsForCG_def, JMGetNonCloudLaptopJobsForCG_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetNonCloudLaptopJobsForCG);
