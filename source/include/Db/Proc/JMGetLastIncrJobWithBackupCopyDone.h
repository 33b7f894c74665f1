/*
 * Binds JMGetLastIncrJobWithBackupCopyDone to KMDB: two int inputs, and each row holds four int
 * columns, o_snapJobId, o_isBlockLevel, o_isMetadataCollected and o_DestinationCopyID.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetLastIncrJobWithBackupCopyDone_COLUMNS(COL) \
    COL(o_snapJobId, i) \
    COL(o_isBlockLevel, i) \
    COL(o_isMetadataCollected, i) \
    COL(o_DestinationCopyID, i)

/* Four int fields, copied member by member. */
KMDB_ROW_STRUCT(JMGetLastIncrJobWithBackupCopyDone, JMGetLastIncrJobWithBackupCopyDone_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetLastIncrJobWithBackupCopyDone_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetLastIncrJobWithBackupCopyDone);
    static constexpr const char* name = "JMGetLastIncrJobWithBackupCopyDone";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetLastIncrJobWithBackupCopyDone";
    static constexpr const char* procStamp = "00010001000200120000";
    static constexpr const char* columnList = "o_snapJobId, o_isBlockLevel, o_isMetadataCollected, o_DestinationCopyID";
    /* One i| per column; a new column needs an entry here, in columnList and in the COL macro, all
       at the same position. */
    static constexpr const char* structDef = "i|i|i|i|";
    /* Two %d slots for the two kmdb::InInt arguments. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetLastIncrJobWithBackupCopyDone);

class JMGetLastIncrJobWithBackupCopyDone : public KMDBProcedure<JMGetLastIncrJobWithBackupCopyDone_def, JMGetLastIncrJobWithBackupCopyDone_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetLastIncrJobWithBackupCopyDone);
