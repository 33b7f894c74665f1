/*
 * Declares the typed binding for JMPopulatePickedJobsInfo, called with two integers and returning
 * one S column, r_outXML. As with each S column here, the row uses KMDB_COPY_NONE and structDef
 * writes the column as s| with no length.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMPopulatePickedJobsInfo_COLUMNS(COL) \
    COL(r_outXML, S)

KMDB_ROW_STRUCT(JMPopulatePickedJobsInfo, JMPopulatePickedJobsInfo_COLUMNS, KMDB_COPY_NONE);

struct JMPopulatePickedJobsInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMPopulatePickedJobsInfo);
    static constexpr const char* name = "JMPopulatePickedJobsInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMPopulatePickedJobsInfo";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "r_outXML";
    static constexpr const char* structDef = "s|";
    /* Two %d for the two kmdb::InInt; inputs 4 and 1 give 4,1. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMPopulatePickedJobsInfo);

class JMPopulatePickedJobsInfo : public KMDBProcedure<JMPopulatePickedJobsInfo_def, JMPopulatePickedJobsInfo_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMPopulatePickedJobsInfo);
