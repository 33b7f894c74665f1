/*
 * Lists the dependencies of one job, each joined to the trigger it waits on, as rows of eight
 * columns sorted by trigger code. A trigger code of 0 returns every dependency of the job; any
 * other code returns only those on triggers with that code.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define IsJMDependencyExists_COLUMNS(COL) \
    COL(dependantJobId, i) \
    COL(dependsOnJobId, i) \
    COL(dirtyFlag, i) \
    COL(triggerCode, i) \
    COL(triggerDesc, s, 1025) \
    COL(isVolatile, i) \
    COL(clientId, i) \
    COL(clientName, s, 256)

// The row has two text columns and uses KMDB_COPY_CTOR, as JMGetRunningRestoreJobs does, while the
// int-only rows in these files use KMDB_COPY_MEMBERWISE.
KMDB_ROW_STRUCT(IsJMDependencyExists, IsJMDependencyExists_COLUMNS, KMDB_COPY_CTOR);

struct IsJMDependencyExists_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(IsJMDependencyExists);
    static constexpr const char* name = "IsJMDependencyExists";
    // The batch's own name starts in lower case.
    static constexpr const char* objectName = "isJMDependencyExists";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/isJMDependencyExists";
    static constexpr const char* columnList = "dependantJobId, dependsOnJobId, dirtyFlag, triggerCode, triggerDesc, isVolatile, clientId, clientName";
    // triggerDesc and clientName are sized 1025 and 256, one more than the char(1024) and
    // char(255) that addJMDependencyTrigger declares for the same values.
    static constexpr const char* structDef = "i|i|i|i|s1025|i|i|s256|";
    // Both branches group by every selected column, so identical rows collapse into one. RTRIM
    // strips the trailing blanks a fixed-width description would carry. NOLOCK reads both tables
    // without waiting on writers' locks. dependantJobId is the job passed in, and dependsOnJobId
    // is the job that owns the trigger.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tSET NOCOUNT ON \n"
        "\tDECLARE @jobID \t\tinteger \n"
        "\tDECLARE @triggerCode \tinteger \n"
        "\tSET @triggerCode = %d \n"
        "\tSET @jobID = %d \n"
        "\tIF @triggerCode = 0 \n"
        "\tBEGIN \n"
        "\t\tselect JMDependencyTable.jobId, JMDependencyTriggerTable.jobId, JMDependencyTable.dirtyFlag, JMDependencyTriggerTable.triggerCode, RTRIM(JMDependencyTriggerTable.triggerDesc), JMDependencyTriggerTable.isvolatile, JMDependencyTriggerTable.clientId, JMDependencyTriggerTable.clientName \n"
        "\t\tfrom JMDependencyTable WITH (NOLOCK), JMDependencyTriggerTable WITH (NOLOCK) \n"
        "\t\twhere JMDependencyTable.jobId = @jobID and JMDependencyTable.triggerid = JMDependencyTriggerTable.id \n"
        "\t\tgroup by JMDependencyTable.jobId, JMDependencyTriggerTable.jobId, JMDependencyTable.dirtyFlag, JMDependencyTriggerTable.triggerCode, JMDependencyTriggerTable.triggerDesc, JMDependencyTriggerTable.isvolatile, JMDependencyTriggerTable.clientId, JMDependencyTriggerTable.clientName \n"
        "\t\torder by JMDependencyTriggerTable.triggerCode \n"
        "\tEND \n"
        "\tELSE \n"
        "\tBEGIN \n"
        "\t\tselect JMDependencyTable.jobId, JMDependencyTriggerTable.jobId, JMDependencyTable.dirtyFlag, JMDependencyTriggerTable.triggerCode, RTRIM(JMDependencyTriggerTable.triggerDesc), JMDependencyTriggerTable.isvolatile, JMDependencyTriggerTable.clientId, JMDependencyTriggerTable.clientName \n"
        "\t\tfrom JMDependencyTable WITH (NOLOCK), JMDependencyTriggerTable WITH (NOLOCK) \n"
        "\t\twhere JMDependencyTable.jobId = @jobID and JMDependencyTable.triggerid = JMDependencyTriggerTable.id and JMDependencyTriggerTable.triggerCode = @triggerCode \n"
        "\t\tgroup by JMDependencyTable.jobId, JMDependencyTriggerTable.jobId, JMDependencyTable.dirtyFlag, JMDependencyTriggerTable.triggerCode, JMDependencyTriggerTable.triggerDesc, JMDependencyTriggerTable.isvolatile, JMDependencyTriggerTable.clientId, JMDependencyTriggerTable.clientName \n"
        "\t\torder by JMDependencyTriggerTable.triggerCode \n"
        "\tEND \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(IsJMDependencyExists);

// The waits of one job with their triggers; a trigger code of 0 selects them all.
class IsJMDependencyExists : public KMDBCursor<IsJMDependencyExists_def, IsJMDependencyExists_t2, kmdb::CurInt, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(IsJMDependencyExists);
