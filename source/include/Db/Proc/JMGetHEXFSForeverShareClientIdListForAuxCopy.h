/*
 * Binds JMGetHEXFSForeverShareClientIdListForAuxCopy to KMDB: two int inputs, and rows of three
 * int columns named as a client id, a share id and a status. The COL macro, columnList and
 * structDef describe the same row and must stay aligned column for column.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetHEXFSForeverShareClientIdListForAuxCopy_COLUMNS(COL) \
    COL(forEverShareClientId, i) \
    COL(shareId, i) \
    COL(status, i)

// The row struct is copied member by member, and all three of its fields are ints.
KMDB_ROW_STRUCT(JMGetHEXFSForeverShareClientIdListForAuxCopy, JMGetHEXFSForeverShareClientIdListForAuxCopy_COLUMNS,
                KMDB_COPY_MEMBERWISE);

struct JMGetHEXFSForeverShareClientIdListForAuxCopy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetHEXFSForeverShareClientIdListForAuxCopy);
    static constexpr const char* name = "JMGetHEXFSForeverShareClientIdListForAuxCopy";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetHEXFSForeverShareClientIdListForAuxCopy";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "forEverShareClientId, shareId, status";
    static constexpr const char* structDef = "i|i|i|";
    // Two %d slots for the two kmdb::InInt arguments, first to second.
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetHEXFSForeverShareClientIdListForAuxCopy);

// Inputs: zorbit id, job id of the auxiliary-copy job.
class JMGetHEXFSForeverShareClientIdListForAuxCopy
    : public KMDBProcedure<JMGetHEXFSForeverShareClientIdListForAuxCopy_def, JMGetHEXFSForeverShareClientIdListForAuxCopy_t2,
                           kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetHEXFSForeverShareClientIdListForAuxCopy);
