/*
 * Declares JMChkJobRunningForAgentlessPolicy, which takes four integer inputs and returns one
 * integer column, isJobRunningForAgentlessPolicy.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMChkJobRunningForAgentlessPolicy_COLUMNS(COL) \
    COL(isJobRunningForAgentlessPolicy, i)

KMDB_ROW_STRUCT(JMChkJobRunningForAgentlessPolicy, JMChkJobRunningForAgentlessPolicy_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMChkJobRunningForAgentlessPolicy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMChkJobRunningForAgentlessPolicy);
    static constexpr const char* name = "JMChkJobRunningForAgentlessPolicy";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMChkJobRunningForAgentlessPolicy";
    static constexpr const char* procStamp = "00010003021000020000";
    static constexpr const char* columnList = "isJobRunningForAgentlessPolicy";
    static constexpr const char* structDef = "i|";
    /* Four %d placeholders, matching the four kmdb::InInt template arguments in order. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMChkJobRunningForAgentlessPolicy);

/* The using-declaration inherits every KMDBProcedure constructor, so the class is constructed
   exactly as its base is. */
class JMChkJobRunningForAgentlessPolicy : public KMDBProcedure<JMChkJobRunningForAgentlessPolicy_def, JMChkJobRunningForAgentlessPolicy_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMChkJobRunningForAgentlessPolicy);
