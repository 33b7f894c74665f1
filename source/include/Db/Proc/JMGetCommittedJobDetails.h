/*
 * Declares JMGetCommittedJobDetails, which takes two integer inputs. It returns a row of two
 * integers, outLastCommittedJobInCycle and outLastCommittedJobBackupLevel.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetCommittedJobDetails_COLUMNS(COL) \
    COL(outLastCommittedJobInCycle, i) \
    COL(outLastCommittedJobBackupLevel, i)

KMDB_ROW_STRUCT(JMGetCommittedJobDetails, JMGetCommittedJobDetails_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetCommittedJobDetails_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetCommittedJobDetails);
    static constexpr const char* name = "JMGetCommittedJobDetails";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetCommittedJobDetails";
    static constexpr const char* procStamp = "00010007000200090000";
    static constexpr const char* columnList = "outLastCommittedJobInCycle, outLastCommittedJobBackupLevel";
    /* Two i| entries, one per integer column, in columnList order. */
    static constexpr const char* structDef = "i|i|";
    /* Two %d placeholders, one for each kmdb::InInt input. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetCommittedJobDetails);

class JMGetCommittedJobDetails : public KMDBProcedure<JMGetCommittedJobDetails_def, JMGetCommittedJobDetails_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetCommittedJobDetails);
