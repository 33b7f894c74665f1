/*
 * Lists the child jobs of one workflow job: one row for each JMJobWF step whose non-zero child job
 * already has a JMBkpStats row in the same zorbit, pairing the step with that child's status and
 * display status.
 */
#pragma once
#include "Db/KMDBFamily.h"

// status and displayStatus are read from the child's JMBkpStats row, and every other field from
// JMJobWF.
#define JMGetCompletedSnapTapeJobsForWF_COLUMNS(COL) \
    COL(jobId, i) \
    COL(applicationId, i) \
    COL(processedJobId, i) \
    COL(childJobId, i) \
    COL(submitStatus, i) \
    COL(status, i) \
    COL(displayStatus, i) \
    COL(childOpType, i) \
    COL(step, i) \
    COL(stepType, i)

KMDB_ROW_STRUCT(JMGetCompletedSnapTapeJobsForWF, JMGetCompletedSnapTapeJobsForWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetCompletedSnapTapeJobsForWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetCompletedSnapTapeJobsForWF);
    static constexpr const char* name = "JMGetCompletedSnapTapeJobsForWF";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetCompletedSnapTapeJobsForWF";
    static constexpr const char* columnList = "jobId, applicationId, processedJobId, childJobId, submitStatus, status, displayStatus, childOpType, step, stepType";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|";
    // The arguments fill the placeholders in order: job id, zorbit id, then the condition. The
    // condition is appended after AND as written, so it must be a complete boolean expression, and
    // an empty one leaves the statement ending in AND. There is no ORDER BY, so rows come back in
    // whatever order the server picks.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSET NOCOUNT ON \n"
        "\tDECLARE @jobID integer \n"
        "\tDECLARE @zorbitID integer \n"
        "\tSET @jobID = %d \n"
        "\tSET @zorbitID = %d \n"
        "\tSELECT JMJobWF.jobId, JMJobWF.applicationId, JMJobWF.processedJobId, JMJobWF.childJobId, JMJobWF.submitStatus, "
        "JMBkpStats.status, JMBkpStats.displayStatus, JMJobWF.childOpType, JMJobWF.step, JMJobWF.stepType \n"
        "\tfrom JMJobWF, JMBkpStats where \n"
        "\t\tJMJobWF.jobId = @jobID AND \n"
        "\t\tJMJobWF.zorbitId = @zorbitID AND \n"
        "\t\tJMJobWF.childJobId <> 0 AND \n"
        "\t\tJMJobWF.childJobId = JMBkpStats.jobId AND \n"
        "\t\tJMJobWF.zorbitId = JMBkpStats.zorbitId AND \n"
        "\t\t%s \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetCompletedSnapTapeJobsForWF);

// The condition is pasted bare: callers pass fixed texts only.
class JMGetCompletedSnapTapeJobsForWF
    : public KMDBCursor<JMGetCompletedSnapTapeJobsForWF_def, JMGetCompletedSnapTapeJobsForWF_t2, kmdb::CurInt, kmdb::CurInt, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetCompletedSnapTapeJobsForWF);
