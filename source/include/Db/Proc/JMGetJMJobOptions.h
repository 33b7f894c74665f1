/*
 * Binds JMGetJMJobOptions to KMDB: a 64-bit value, two ints and one quoted text go in, and each
 * row holds a b column and an unsized text.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetJMJobOptions_COLUMNS(COL) \
    COL(attributeValueInt, b) \
    COL(attributeValue, S)

KMDB_ROW_STRUCT(JMGetJMJobOptions, JMGetJMJobOptions_COLUMNS, KMDB_COPY_NONE);

struct JMGetJMJobOptions_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetJMJobOptions);
    static constexpr const char* name = "JMGetJMJobOptions";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetJMJobOptions";
    static constexpr const char* procStamp = "00010001000200030000";
    static constexpr const char* columnList = "attributeValueInt, attributeValue";
    // b and s follow the column letters b and S in order; the S column appears here as a bare s.
    static constexpr const char* structDef = "b|s|";
    // Slots follow the template list: %lld for kmdb::InInt64, %d twice for kmdb::InInt, and '%s'
    // for kmdb::InText.
    static constexpr const char* inputFormat = "%lld,%d,%d,'%s'";
};
KMDB_SCHEMA_CLASS(JMGetJMJobOptions);

// Inputs: job id, zorbit id, attribute id, attribute name.
class JMGetJMJobOptions
    : public KMDBProcedure<JMGetJMJobOptions_def, JMGetJMJobOptions_t2, kmdb::InInt64, kmdb::InInt, kmdb::InInt, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetJMJobOptions);
