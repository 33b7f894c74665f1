/*
 * Declares JMCheckConflictingExchangeJob, which has the same shape as
 * JMCheckConflictingCloudAppsV2Job: four integer inputs and one integer result column,
 * conflictingJobID.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMCheckConflictingExchangeJob_COLUMNS(COL) \
    COL(conflictingJobID, i)

KMDB_ROW_STRUCT(JMCheckConflictingExchangeJob, JMCheckConflictingExchangeJob_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMCheckConflictingExchangeJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMCheckConflictingExchangeJob);
    static constexpr const char* name = "JMCheckConflictingExchangeJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMCheckConflictingExchangeJob";
    static constexpr const char* procStamp = "00010001000400070000";
    static constexpr const char* columnList = "conflictingJobID";
    static constexpr const char* structDef = "i|";
    /* Four %d placeholders for the four kmdb::InInt inputs. Adding an input means adding both a
       template argument and a placeholder. */
    static constexpr const char* inputFormat = "%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMCheckConflictingExchangeJob);

class JMCheckConflictingExchangeJob : public KMDBProcedure<JMCheckConflictingExchangeJob_def, JMCheckConflictingExchangeJob_t2, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMCheckConflictingExchangeJob);
