#pragma once
#include "Db/KMDBFamily.h"

#define JMJobWF_COLUMNS(COL) \
    COL(itemId, i) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(applicationId, i) \
    COL(processedJobId, i) \
    COL(bkpOptions, i) \
    COL(fullCycleNum, i) \
    COL(servEndDate, x) \
    COL(childJobId, i) \
    COL(submitStatus, i) \
    COL(childOpType, i) \
    COL(processedZorbitId, i) \
    COL(step, i) \
    COL(stepType, i) \
    COL(archGroupId, i)

KMDB_ROW_STRUCT(JMJobWF, JMJobWF_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMJobWF_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobWF);
    static constexpr const char* name = "JMJobWF";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobWF";
    static constexpr const char* revision = "1.8.278.3";
    static constexpr const char* orderBy = "itemId";
    static constexpr const char* columnList = "itemId, jobId, zorbitId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, childJobId, submitStatus, childOpType, processedZorbitId, step, stepType, archGroupId";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|x|i|i|i|i|i|i|i|";
    static constexpr const char* keys[] = {"itemId"};
    static constexpr const char* serial = "itemId";
    // A workflow's rows go with the workflow job's row.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // Children are looked up by child job, and rows handed over by processed
    // job; a workflow's rows are read in the starting-children order.
    static constexpr const char* indexes[] = {"childJobId, zorbitId", "processedJobId, zorbitId",
                                              "jobId, zorbitId, applicationId, step, processedJobId"};
    // What makes two rows of a workflow the same: fixed when the row is
    // inserted, unique, never changed by updates
    // (source/schema/workflows/JMJobWFRowIdentity.sql).
    static constexpr const char* extraColumns = "rowIdentity TEXT";
};
KMDB_SCHEMA_CLASS(JMJobWF);

class JMJobWF : public KMDBTable<JMJobWF_def, JMJobWF_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobWF);
