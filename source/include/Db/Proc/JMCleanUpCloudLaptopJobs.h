/*
 * Declares JMCleanUpCloudLaptopJobs, which takes one integer input and returns a single integer
 * column, errorCode.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCleanUpCloudLaptopJobs_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMCleanUpCloudLaptopJobs, JMCleanUpCloudLaptopJobs_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCleanUpCloudLaptopJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCleanUpCloudLaptopJobs);
    static constexpr const char* name = "JMCleanUpCloudLaptopJobs";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCleanUpCloudLaptopJobs";
    static constexpr const char* procStamp = "00010001000400030000";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* A single %d for the one kmdb::InInt input; formatted printf-style, an input of 7 reads as 7. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMCleanUpCloudLaptopJobs);

/* The class adds nothing beyond the inherited constructors. Its one input comes from the
   kmdb::InInt template argument. */
class JMCleanUpCloudLaptopJobs : public KMDBProcedure<JMCleanUpCloudLaptopJobs_def, JMCleanUpCloudLaptopJobs_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCleanUpCloudLaptopJobs);
