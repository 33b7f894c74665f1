/*
 * Deletes the JMJobStats rows that have a JMRestoreStats row with the same jobId and zorbitId and
 * that meet the caller's condition, then answers with one row holding 0 as errorCode.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMDeleteJMJobStats_COLUMNS(COL) \
    COL(errorCode, i)

KMDB_ROW_STRUCT(JMDeleteJMJobStats, JMDeleteJMJobStats_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMDeleteJMJobStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDeleteJMJobStats);
    static constexpr const char* name = "JMDeleteJMJobStats";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMDeleteJMJobStats";
    static constexpr const char* columnList = "errorCode";
    static constexpr const char* structDef = "i|";
    /* The one CurSql argument fills %s as written, so it must be a whole boolean condition; the
       trailing select 0 gives the cursor a row to read even when nothing was deleted. */
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n\tDELETE FROM JMJobStats FROM JMJobStats \n\tINNER JOIN JMRestoreStats ON JMRestoreStats.jobId = JMJobStats.jobId AND JMRestoreStats.zorbitId = JMJobStats.zorbitId \n\tWHERE %s \n        select 0 \n\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMDeleteJMJobStats);

class JMDeleteJMJobStats : public KMDBCursor<JMDeleteJMJobStats_def, JMDeleteJMJobStats_t2, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMDeleteJMJobStats);
