/*
 * Declares the row families the database-layer tests run against: three tables (one setting its
 * own database), a view, three procedures and two cursors. Each family follows one pattern: a
 * COLUMNS macro fed to KMDB_ROW_STRUCT, a _def struct of static constants over KMDBFamilyDefaults,
 * KMDB_SCHEMA_CLASS, a class deriving from KMDBTable, KMDBProcedure or KMDBCursor, and
 * KMDB_REGISTER_HERE. Columns appear in the same order in the macro, in columnList and in
 * structDef. The input kinds given as template arguments follow the order of the placeholders in
 * inputFormat or cursorTemplate. The batch tests read KMTestItem rows, call KMTestEcho and read a
 * batch through KMTestBatch.
 */
#pragma once
// Families that exist only for the tests of the row framework and the layer.
#include "Db/KMDBFamily.h"

// Every column group, a serial column in seventh place and an owned text.
#define KMTestItem_COLUMNS(COL) \
    COL(itemKey, i) \
    COL(name, s, 9) \
    COL(note, S) \
    COL(amount, b) \
    COL(ratio, f) \
    COL(stamp, t) \
    COL(serialNo, i) \
    COL(whenAt, x) \
    COL(wide, u, 17) \
    COL(wideOwned, U)
KMDB_ROW_STRUCT(KMTestItem, KMTestItem_COLUMNS, KMDB_COPY_BOTH);
struct KMTestItem_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestItem);
    static constexpr const char* name = "KMTestItem";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "tests/db/KMTestItem";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* orderBy = "itemKey";
    static constexpr const char* columnList = "itemKey, name, note, amount, ratio, stamp, serialNo, whenAt, wide, wideOwned";
    // One code per column, in column order, each followed by '|': the group letter, with the
    // length after s and u where the column macro gives one (s9, u17); the S and U columns appear
    // as s and u without a length.
    static constexpr const char* structDef = "i|s9|s|b|f|t|i|x|u17|u|";
    static constexpr const char* keys[] = {"itemKey"};
    // Names serialNo, the seventh column; the batch tests expect @@IDENTITY after an insert to
    // equal this column of the inserted row.
    static constexpr const char* serial = "serialNo";
    static constexpr const char* indexes[] = {"name"};
};
KMDB_SCHEMA_CLASS(KMTestItem);
class KMTestItem : public KMDBTable<KMTestItem_def, KMTestItem_t2> {
public:
    using KMDBTable::KMDBTable;
    // Builds the primary-key condition from the current row's itemKey; for example, itemKey 50
    // gives itemKey=50.
    KMDB_PRIMARY_WHERE("itemKey=%d", m_row.itemKey)
    KMDB_SET_VALUES_FROM_ROW
};
KMDB_REGISTER_HERE(KMTestItem);

// Child rows of a job that go with their master row, two key groups to one
// parent (the later replaces the earlier in the key map).
#define KMTestLink_COLUMNS(COL) COL(parentJobId, i) COL(childJobId, i) COL(zorbitId, i)
KMDB_ROW_STRUCT(KMTestLink, KMTestLink_COLUMNS, KMDB_COPY_MEMBERWISE);
struct KMTestLink_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestLink);
    static constexpr const char* name = "KMTestLink";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "tests/db/KMTestLink";
    static constexpr const char* columnList = "parentJobId, childJobId, zorbitId";
    static constexpr const char* structDef = "i|i|i|";
    static constexpr const char* keys[] = {"parentJobId", " childJobId", "  zorbitId"};
    // Two references to JMJobStats, one through parentJobId and one through childJobId, each
    // paired with zorbitId; they differ only in the last field.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"parentJobId", "jobId"}, {"zorbitId", "zorbitId"}}, false},
        {"JMJobStats", {{"childJobId", "jobId"}, {"zorbitId", "zorbitId"}}, true},
    };
};
KMDB_SCHEMA_CLASS(KMTestLink);
class KMTestLink : public KMDBTable<KMTestLink_def, KMTestLink_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER_HERE(KMTestLink);

// A server view over the items.
#define KMTestItemView_COLUMNS(COL) COL(itemKey, i) COL(name, s, 9)
KMDB_ROW_STRUCT(KMTestItemView, KMTestItemView_COLUMNS, KMDB_COPY_MEMBERWISE);
struct KMTestItemView_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestItemView);
    static constexpr const char* name = "KMTestItemView";
    // Declared as a view; unlike KMTestItem it has no keys, serial or index, and its two columns
    // match the first two of KMTestItem.
    static constexpr int headerType = KMDB_VIEW;
    static constexpr const char* headerPath = "tests/db/KMTestItemView";
    static constexpr const char* revision = "1.0.0.2";
    static constexpr const char* columnList = "itemKey, name";
    static constexpr const char* structDef = "i|s9|";
};
KMDB_SCHEMA_CLASS(KMTestItemView);
class KMTestItemView : public KMDBTable<KMTestItemView_def, KMTestItemView_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER_HERE(KMTestItemView);

// A procedure with every input kind; its body echoes the inputs.
#define KMTestEcho_COLUMNS(COL) COL(o_id, i) COL(o_big, b) COL(o_text, S) COL(o_ntext, S)
KMDB_ROW_STRUCT(KMTestEcho, KMTestEcho_COLUMNS, KMDB_COPY_NONE);
struct KMTestEcho_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestEcho);
    static constexpr const char* name = "KMTestEcho";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "tests/db/KMTestEcho";
    static constexpr const char* procStamp = "00010002020800010000";
    static constexpr const char* columnList = "o_id, o_big, o_text, o_ntext";
    static constexpr const char* structDef = "i|b|s|s|";
    // The four placeholders follow the input kinds given to KMDBProcedure below: an int, a 64-bit
    // int, a quoted text and an N-prefixed text; the batch test passes it's and expects it back
    // unchanged in o_text.
    static constexpr const char* inputFormat = "%d,%lld,'%s',N'%s'";
};
KMDB_SCHEMA_CLASS(KMTestEcho);
class KMTestEcho : public KMDBProcedure<KMTestEcho_def, KMTestEcho_t2, kmdb::InInt, kmdb::InInt64, kmdb::InText,
                                        kmdb::InNText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER_HERE(KMTestEcho);

// A procedure whose whole result is one XML text: no columns.
#define KMTestXml_COLUMNS(COL)
KMDB_ROW_STRUCT(KMTestXml, KMTestXml_COLUMNS, KMDB_COPY_MEMBERWISE);
struct KMTestXml_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestXml);
    static constexpr const char* name = "KMTestXml";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "tests/db/KMTestXml";
    static constexpr const char* procStamp = "00010013000200170000";
    // No columns, so the column list and struct codes are empty; the single text input fills the
    // one quoted placeholder of inputFormat.
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(KMTestXml);
class KMTestXml : public KMDBProcedure<KMTestXml_def, KMTestXml_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER_HERE(KMTestXml);

// A cursor with a quoted text argument and a bare condition.
#define KMTestNamed_COLUMNS(COL) COL(itemKey, i) COL(name, s, 9)
KMDB_ROW_STRUCT(KMTestNamed, KMTestNamed_COLUMNS, KMDB_COPY_MEMBERWISE);
struct KMTestNamed_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestNamed);
    static constexpr const char* name = "KMTestNamed";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "tests/db/KMTestNamed";
    static constexpr const char* columnList = "itemKey, name";
    static constexpr const char* structDef = "i|s9|";
    // Placeholders in order: %d for TOP from CurInt, the %s inside N'' for the name from CurText,
    // and a bare %s from CurSql that is pasted in as SQL text.
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON\nSELECT TOP %d itemKey, name FROM KMTestItem WITH (NOLOCK) WHERE name = N'%s' AND %s "
        "ORDER BY itemKey\nSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(KMTestNamed);
class KMTestNamed : public KMDBCursor<KMTestNamed_def, KMTestNamed_t2, kmdb::CurInt, kmdb::CurText, kmdb::CurSql> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER_HERE(KMTestNamed);

// A history-file row hanging on a job's master row in the main file.
#define KMTestHistoryRow_COLUMNS(COL) COL(jobId, i) COL(zorbitId, i) COL(note, s, 33)
KMDB_ROW_STRUCT(KMTestHistoryRow, KMTestHistoryRow_COLUMNS, KMDB_COPY_MEMBERWISE);
struct KMTestHistoryRow_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestHistoryRow);
    static constexpr const char* name = "KMTestHistoryRow";
    static constexpr int headerType = KMDB_TABLE;
    // The only family here that sets database, replacing the value from KMDBFamilyDefaults; its
    // foreign key below still names JMJobStats.
    static constexpr int database = 5;
    static constexpr const char* headerPath = "tests/db/KMTestHistoryRow";
    static constexpr const char* revision = "1.0.0.3";
    static constexpr const char* columnList = "jobId, zorbitId, note";
    static constexpr const char* structDef = "i|i|s33|";
    static constexpr const char* keys[] = {"jobId", " zorbitId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true},
    };
};
KMDB_SCHEMA_CLASS(KMTestHistoryRow);
class KMTestHistoryRow : public KMDBTable<KMTestHistoryRow_def, KMTestHistoryRow_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER_HERE(KMTestHistoryRow);

// Any batch, pasted whole, read by position: an int, a text and a 64-bit value.
#define KMTestBatch_COLUMNS(COL) COL(a, i) COL(b, S) COL(c, b)
KMDB_ROW_STRUCT(KMTestBatch, KMTestBatch_COLUMNS, KMDB_COPY_NONE);
struct KMTestBatch_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestBatch);
    static constexpr const char* name = "KMTestBatch";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "tests/db/KMTestBatch";
    static constexpr const char* columnList = "a, b, c";
    static constexpr const char* structDef = "i|s|b|";
    // The whole template is one %s, so the CurBatch value becomes the entire batch; rows are read
    // by position into a, b and c, which is why every test batch selects an int, a text and a
    // 64-bit value in that order.
    static constexpr const char* cursorTemplate = "%s";
};
KMDB_SCHEMA_CLASS(KMTestBatch);
class KMTestBatch : public KMDBCursor<KMTestBatch_def, KMTestBatch_t2, kmdb::CurBatch> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER_HERE(KMTestBatch);

// A procedure whose body is C++ (registered by the tests).
#define KMTestNative_COLUMNS(COL) COL(o_id, i) COL(o_text, S)
KMDB_ROW_STRUCT(KMTestNative, KMTestNative_COLUMNS, KMDB_COPY_NONE);
struct KMTestNative_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(KMTestNative);
    static constexpr const char* name = "KMTestNative";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "tests/db/KMTestNative";
    static constexpr const char* procStamp = "00010002000200020000";
    static constexpr const char* columnList = "o_id, o_text";
    static constexpr const char* structDef = "i|s|";
    // The body is supplied by the tests as C++; inputFormat still lists the int and the quoted
    // text in the order given to KMDBProcedure.
    static constexpr const char* inputFormat = "%d,'%s'";
};
KMDB_SCHEMA_CLASS(KMTestNative);
class KMTestNative : public KMDBProcedure<KMTestNative_def, KMTestNative_t2, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER_HERE(KMTestNative);
