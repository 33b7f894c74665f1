/*
 * Declares the KMDB binding for JMGetJobDetails, which sends one quoted text and lists no result
 * columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The whole result is read as one XML text: no declared columns.
#define JMGetJobDetails_COLUMNS(COL)

// The row struct is built from an empty column list and still uses member-wise copying.
KMDB_ROW_STRUCT(JMGetJobDetails, JMGetJobDetails_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetJobDetails_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJobDetails);
    static constexpr const char* name = "JMGetJobDetails";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJobDetails";
    static constexpr const char* procStamp = "00010013000200170000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    // The text argument is placed between single quotes.
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(JMGetJobDetails);

// One kmdb::InText argument, matching the single '%s' slot.
class JMGetJobDetails : public KMDBProcedure<JMGetJobDetails_def, JMGetJobDetails_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJobDetails);
