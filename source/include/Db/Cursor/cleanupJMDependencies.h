/*
 * Clears dependency data at start-up and returns @@ERROR as the single column errorCode. It
 * deletes every volatile trigger, then triggers with the given code whose job has no JMJobInfo row
 * with zorbitId 2, then dependency rows whose job has no such row either. Finally it sets
 * dirtyFlag to 1 on every remaining dependency.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define CleanupJMDependencies_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(CleanupJMDependencies, CleanupJMDependencies_COLUMNS, KMDB_COPY_MEMBERWISE);

struct CleanupJMDependencies_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(CleanupJMDependencies);
    static constexpr const char* name = "CleanupJMDependencies";
    // The batch's own name starts in lower case.
    static constexpr const char* objectName = "cleanupJMDependencies";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/cleanupJMDependencies";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    // @@ERROR is read right after the update, so errorCode reflects only that last statement, with
    // 0 meaning it succeeded. The IN list holds the single variable, so the text is compared as
    // one value.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n"
        "\tDECLARE @triggerCodes \tvarchar(1024) \n"
        "\tSET @triggerCodes = '%s' \n"
        "\tSET NOCOUNT ON \n"
        "\tdelete from JMDependencyTriggerTable where isVolatile = 1 \n"
        "\tdelete from JMDependencyTriggerTable where triggerCode in (@triggerCodes) and not exists ( select * from JMJobInfo WITH (READUNCOMMITTED) where jobId = JMDependencyTriggerTable.jobId and zorbitId = 2) \n"
        "\tdelete from JMDependencyTable where not exists ( select * from JMJobInfo WITH (READUNCOMMITTED) where jobId = JMDependencyTable.jobId and zorbitId = 2) \n"
        "\tupdate JMDependencyTable set dirtyFlag = 1 \n"
        "\tSELECT @@ERROR \n"
        "\tSET NOCOUNT OFF \n"
        "\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(CleanupJMDependencies);

// Start-up clean-up; the argument is one trigger code in decimal.
class CleanupJMDependencies : public KMDBCursor<CleanupJMDependencies_def, CleanupJMDependencies_t2, kmdb::CurText> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(CleanupJMDependencies);
