#pragma once
#include "Db/KMDBFamily.h"

// The result is one XML text in one column, read whole.
#define ArchGetValidAfilesForBkpJob_COLUMNS(COL) \
    COL(outResp, S)

KMDB_ROW_STRUCT(ArchGetValidAfilesForBkpJob, ArchGetValidAfilesForBkpJob_COLUMNS, KMDB_COPY_NONE);

struct ArchGetValidAfilesForBkpJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchGetValidAfilesForBkpJob);
    static constexpr const char* name = "ArchGetValidAfilesForBkpJob";
    // The procedure's own name starts in lower case.
    static constexpr const char* objectName = "archGetValidAfilesForBkpJob";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/archGetValidAfilesForBkpJob";
    static constexpr const char* procStamp = "v1.11.2.25.8.2";
    static constexpr const char* columnList = "outResp";
    static constexpr const char* structDef = "s|";
    static constexpr const char* inputFormat = "%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(ArchGetValidAfilesForBkpJob);

// Inputs: job id, zorbit id, operation type is 59 (0/1), is 60 (0/1), operation type.
class ArchGetValidAfilesForBkpJob : public KMDBProcedure<ArchGetValidAfilesForBkpJob_def, ArchGetValidAfilesForBkpJob_t2, kmdb::InInt,
                                                         kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(ArchGetValidAfilesForBkpJob);
