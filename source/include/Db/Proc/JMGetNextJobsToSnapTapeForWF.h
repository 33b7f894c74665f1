/*
 * Declares the typed binding for JMGetNextJobsToSnapTapeForWF, which takes three integers and one
 * text value and returns rows of twelve i columns. Its columns are those of JMGetNextJobsForFDCWF
 * with archGroupId appended, and the row struct, columnList and structDef all follow the COLUMNS
 * order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetNextJobsToSnapTapeForWF_COLUMNS(COL) \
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
    COL(stepType, i) \
    COL(archGroupId, i)

KMDB_ROW_STRUCT(JMGetNextJobsToSnapTapeForWF, JMGetNextJobsToSnapTapeForWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetNextJobsToSnapTapeForWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetNextJobsToSnapTapeForWF);
    static constexpr const char* name = "JMGetNextJobsToSnapTapeForWF";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetNextJobsToSnapTapeForWF";
    static constexpr const char* procStamp = "00010001000400070000";
    static constexpr const char* columnList = "jobId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, childJobId, submitStatus, childOpType, step, stepType, archGroupId";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|";
    /* The text input comes fourth and the format wraps it in single quotes, so inputs 1, 2, 3 and
       abc give 1,2,3,'abc'. The specifiers must keep the InInt, InInt, InInt, InText order of the
       class. */
    static constexpr const char* inputFormat = "%d,%d,%d,'%s'";
};
KMDB_SCHEMA_CLASS(JMGetNextJobsToSnapTapeForWF);

class JMGetNextJobsToSnapTapeForWF : public KMDBProcedure<JMGetNextJobsToSnapTapeForWF_def, JMGetNextJobsToSnapTapeForWF_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetNextJobsToSnapTapeForWF);
