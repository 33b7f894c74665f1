/*
 * Declares the typed binding for JMGetNextJobsForFDCWF, called with three integers and returning
 * rows of eleven i columns. The COLUMNS list is what the row struct and column definitions expand
 * from, while columnList and structDef restate it by hand and must stay aligned with it entry for
 * entry.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetNextJobsForFDCWF_COLUMNS(COL) \
    COL(jobId, i) \
    COL(applicationId, i) \
    COL(processedJobId, i) \
    COL(bkpOptions, i) \
    COL(fullCycleNum, i) \
    COL(servEndDate, i) \
    COL(childJobId, i) \
    COL(submitStatus, i) \
    COL(childOpType, i) \
    COL(step, i) \
    COL(stepType, i)

KMDB_ROW_STRUCT(JMGetNextJobsForFDCWF, JMGetNextJobsForFDCWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetNextJobsForFDCWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetNextJobsForFDCWF);
    static constexpr const char* name = "JMGetNextJobsForFDCWF";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetNextJobsForFDCWF";
    static constexpr const char* procStamp = "00010006027800010000";
    static constexpr const char* columnList = "jobId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, childJobId, submitStatus, childOpType, step, stepType";
    /* Eleven i| entries, one per column, in COLUMNS order. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|";
    /* Three %d matching the three kmdb::InInt; inputs 1, 2, 3 give 1,2,3. */
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetNextJobsForFDCWF);

class JMGetNextJobsForFDCWF : public KMDBProcedure<JMGetNextJobsForFDCWF_def, JMGetNextJobsForFDCWF_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetNextJobsForFDCWF);
