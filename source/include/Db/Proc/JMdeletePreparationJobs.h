/*
 * Declares the typed binding for JMdeletePreparationJobs, with three integer inputs and one i
 * result column, retVal. The lower-case d in the name is carried unchanged into name and
 * headerPath, both of which repeat the class name.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMdeletePreparationJobs_COLUMNS(COL) \
    COL(retVal, i)

KMDB_ROW_STRUCT(JMdeletePreparationJobs, JMdeletePreparationJobs_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMdeletePreparationJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMdeletePreparationJobs);
    static constexpr const char* name = "JMdeletePreparationJobs";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMdeletePreparationJobs";
    static constexpr const char* procStamp = "00010002027400010000";
    static constexpr const char* columnList = "retVal";
    static constexpr const char* structDef = "i|";
    /* Three %d for the three kmdb::InInt; inputs 3, 0, 1 give 3,0,1. */
    static constexpr const char* inputFormat = "%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMdeletePreparationJobs);

class JMdeletePreparationJobs : public KMDBProcedure<JMdeletePreparationJobs_def, JMdeletePreparationJobs_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMdeletePreparationJobs);
