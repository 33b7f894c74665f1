/*
 * Declares the typed binding for JMOnlyDependsOnWFJobs, which is called with one integer and
 * returns one i column, retVal. The row struct is declared KMDB_COPY_MEMBERWISE, and columnList
 * and structDef each name only that column.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMOnlyDependsOnWFJobs_COLUMNS(COL) \
    COL(retVal, i)

KMDB_ROW_STRUCT(JMOnlyDependsOnWFJobs, JMOnlyDependsOnWFJobs_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMOnlyDependsOnWFJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMOnlyDependsOnWFJobs);
    static constexpr const char* name = "JMOnlyDependsOnWFJobs";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMOnlyDependsOnWFJobs";
    static constexpr const char* procStamp = "00010002008800010000";
    static constexpr const char* columnList = "retVal";
    static constexpr const char* structDef = "i|";
    /* One %d for the one kmdb::InInt; an input of 3 renders as 3. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMOnlyDependsOnWFJobs);

class JMOnlyDependsOnWFJobs : public KMDBProcedure<JMOnlyDependsOnWFJobs_def, JMOnlyDependsOnWFJobs_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMOnlyDependsOnWFJobs);
