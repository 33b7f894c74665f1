/*
 * Counts the rows of any table: the first CurSql argument is the table and the second the WHERE
 * condition, both pasted as written. Exactly one row with the count comes back.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetRowCount_COLUMNS(COL) \
    COL(rowCount, i)

KMDB_ROW_STRUCT(JMGetRowCount, JMGetRowCount_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetRowCount_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetRowCount);
    static constexpr const char* name = "JMGetRowCount";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetRowCount";
    static constexpr const char* columnList = "rowCount";
    static constexpr const char* structDef = "i|";
    /* A condition of 1=1 counts the whole table, while an empty condition leaves WHERE with
       nothing after it. */
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \n\tSELECT COUNT(*) FROM %s WHERE %s \n\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetRowCount);

class JMGetRowCount : public KMDBCursor<JMGetRowCount_def, JMGetRowCount_t2, kmdb::CurSql, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetRowCount);
