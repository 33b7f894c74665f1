/*
 * Lists the workflow steps of one job whose child job id is set but has no row in either JMJobInfo
 * or JMBkpStats for the same zorbit. Rows are limited to one submit status and a caller's
 * condition, and sorted by application, then step, then processed job.
 */
#pragma once
#include "Db/KMDBFamily.h"

// Every field is read from the JMJobWF row itself and none from the child job, since the query
// keeps only children with no job or stats row.
#define JMGetInProcessStartingJobsForWF_COLUMNS(COL) \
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

KMDB_ROW_STRUCT(JMGetInProcessStartingJobsForWF, JMGetInProcessStartingJobsForWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetInProcessStartingJobsForWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetInProcessStartingJobsForWF);
    static constexpr const char* name = "JMGetInProcessStartingJobsForWF";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetInProcessStartingJobsForWF";
    static constexpr const char* columnList = "jobId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, childJobId, submitStatus, childOpType, step, stepType";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|";
    // Arguments in order: job id, zorbit id, submit status, then the condition. The condition is
    // pasted between two AND clauses, so it must be a complete boolean expression; JMJobWF is
    // aliased WF, so a qualified column must use WF. For example, job 10, zorbit 2 and submit
    // status 1 yield only steps of job 10 in zorbit 2 with submitStatus 1.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSET NOCOUNT ON \n"
        "\tDECLARE @jobID integer \n"
        "\tDECLARE @zorbitID integer \n"
        "\tDECLARE @submitStatus integer \n"
        "\tSET @jobID = %d \n"
        "\tSET @zorbitID = %d \n"
        "\tSET @submitStatus = %d \n"
        "\tSELECT WF.jobId, WF.applicationId, WF.processedJobId, WF.bkpOptions, WF.fullCycleNum, WF.servEndDate, "
        "WF.childJobId, WF.submitStatus, WF.childOpType, WF.step, WF.stepType \n"
        "\tfrom JMJobWF WF where \n"
        "\t\tWF.jobId = @jobID AND \n"
        "\t\tWF.zorbitId = @zorbitID AND \n"
        "\t\tWF.submitStatus = @submitStatus AND \n"
        "\t\tWF.childJobId <> 0 AND \n"
        "\t\t%s AND \n"
        "\t\tNOT EXISTS (select * from JMJobInfo JI where WF.childJobId <> 0 AND WF.childJobId = JI.jobId AND "
        "WF.zorbitId = JI.zorbitId) AND \n"
        "\t\tNOT EXISTS (select * from JMBkpStats JS where WF.childJobId <> 0 AND WF.childJobId = JS.jobId AND "
        "WF.zorbitId = JS.zorbitId) \n"
        "\torder by WF.applicationId, WF.step, WF.processedJobId \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetInProcessStartingJobsForWF);

// The condition is pasted bare: callers pass fixed texts only.
class JMGetInProcessStartingJobsForWF
    : public KMDBCursor<JMGetInProcessStartingJobsForWF_def, JMGetInProcessStartingJobsForWF_t2, kmdb::CurInt, kmdb::CurInt, kmdb::CurInt,
                        kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetInProcessStartingJobsForWF);
