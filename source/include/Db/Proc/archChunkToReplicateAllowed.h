/*
 * Declares a one-input procedure that answers, for a job id, with an error code and a return
 * value, both ints.
 */
#pragma once
#include "Db/KMDBFamily.h"

// errorCode is kept apart from returnValue, and both are ints, which gives the "i|i|" structDef
// below.
#define ArchChunkToReplicateAllowed_COLUMNS(COL) \
    COL(errorCode, i) \
    COL(returnValue, i)

KMDB_ROW_STRUCT(ArchChunkToReplicateAllowed, ArchChunkToReplicateAllowed_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ArchChunkToReplicateAllowed_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchChunkToReplicateAllowed);
    static constexpr const char* name = "ArchChunkToReplicateAllowed";
    // The procedure's own name starts in lower case.
    static constexpr const char* objectName = "archChunkToReplicateAllowed";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/archChunkToReplicateAllowed";
    static constexpr const char* procStamp = "00010001000200120000";
    static constexpr const char* columnList = "errorCode, returnValue";
    static constexpr const char* structDef = "i|i|";
    // One %d, for the single kmdb::InInt in the class.
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(ArchChunkToReplicateAllowed);

// Input: job id of the auxiliary-copy job.
class ArchChunkToReplicateAllowed
    : public KMDBProcedure<ArchChunkToReplicateAllowed_def, ArchChunkToReplicateAllowed_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(ArchChunkToReplicateAllowed);
