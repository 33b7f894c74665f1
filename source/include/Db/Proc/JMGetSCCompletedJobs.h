/*
 * Declares the typed binding for JMGetSCCompletedJobs: one quoted text input goes in, and rows
 * come out with two i columns followed by an S column, o_appGUID. The S column is why the row uses
 * KMDB_COPY_NONE and why structDef ends in a bare s|.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetSCCompletedJobs_COLUMNS(COL) \
    COL(o_appId, i) \
    COL(o_jobId, i) \
    COL(o_appGUID, S)

KMDB_ROW_STRUCT(JMGetSCCompletedJobs, JMGetSCCompletedJobs_COLUMNS, KMDB_COPY_NONE);

struct JMGetSCCompletedJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetSCCompletedJobs);
    static constexpr const char* name = "JMGetSCCompletedJobs";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetSCCompletedJobs";
    static constexpr const char* procStamp = "00010001008200010000";
    static constexpr const char* columnList = "o_appId, o_jobId, o_appGUID";
    static constexpr const char* structDef = "i|i|s|";
    /* One '%s' for the one kmdb::InText; the input abc gives 'abc'. */
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(JMGetSCCompletedJobs);

class JMGetSCCompletedJobs : public KMDBProcedure<JMGetSCCompletedJobs_def, JMGetSCCompletedJobs_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetSCCompletedJobs);
