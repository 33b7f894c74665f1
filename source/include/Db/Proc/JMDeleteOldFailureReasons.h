/*
 * Declares JMDeleteOldFailureReasons, a procedure that takes one text input and declares no result
 * columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The procedure returns nothing.
#define JMDeleteOldFailureReasons_COLUMNS(COL)

KMDB_ROW_STRUCT(JMDeleteOldFailureReasons, JMDeleteOldFailureReasons_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMDeleteOldFailureReasons_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDeleteOldFailureReasons);
    static constexpr const char* name = "JMDeleteOldFailureReasons";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMDeleteOldFailureReasons";
    static constexpr const char* procStamp = "00010001000200040000";
    // Empty because the COLUMNS macro above expands to nothing. columnList and structDef stay
    // empty together.
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    // The kmdb::InText input is wrapped in plain quotes rather than the N'%s' used for
    // kmdb::InNText.
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(JMDeleteOldFailureReasons);

class JMDeleteOldFailureReasons : public KMDBProcedure<JMDeleteOldFailureReasons_def, JMDeleteOldFailureReasons_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMDeleteOldFailureReasons);
