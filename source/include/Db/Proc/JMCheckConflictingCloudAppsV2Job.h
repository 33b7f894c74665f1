/*
 * Declares JMCheckConflictingCloudAppsV2Job, which takes four integer inputs and returns a row
 * with one integer column, conflictingJobID.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCheckConflictingCloudAppsV2Job_COLUMNS(COL) \
    COL(conflictingJobID, i)

KMDB_ROW_STRUCT(JMCheckConflictingCloudAppsV2Job, JMCheckConflictingCloudAppsV2Job_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCheckConflictingCloudAppsV2Job_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCheckConflictingCloudAppsV2Job);
    static constexpr const char* name = "JMCheckConflictingCloudAppsV2Job";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCheckConflictingCloudAppsV2Job";
    static constexpr const char* procStamp = "00d:0000000000000000";
    /* columnList, structDef and the COLUMNS list name the same columns in the same order. Here a
       single integer gives conflictingJobID in columnList and i| in structDef. */
    static constexpr const char* columnList = "conflictingJobID";
    static constexpr const char* structDef = "i|";
    /* Four %d placeholders, matching the four kmdb::InInt inputs in order. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMCheckConflictingCloudAppsV2Job);

class JMCheckConflictingCloudAppsV2Job : public KMDBProcedure<JMCheckConflictingCloudAppsV2Job_def, JMCheckConflictingCloudAppsV2Job_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCheckConflictingCloudAppsV2Job);
