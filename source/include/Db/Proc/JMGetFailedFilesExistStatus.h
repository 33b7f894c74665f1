/*
 * Binds JMGetFailedFilesExistStatus to KMDB: two int inputs go out through inputFormat, and each
 * result row fills backupFailedFileCount and doesFailedFileExists in that order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetFailedFilesExistStatus_COLUMNS(COL) \
    COL(backupFailedFileCount, i) \
    COL(doesFailedFileExists, i)

/* Both columns are plain ints, and the row is declared with member-wise copying. */
KMDB_ROW_STRUCT(JMGetFailedFilesExistStatus, JMGetFailedFilesExistStatus_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetFailedFilesExistStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetFailedFilesExistStatus);
    static constexpr const char* name = "JMGetFailedFilesExistStatus";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetFailedFilesExistStatus";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "backupFailedFileCount, doesFailedFileExists";
    static constexpr const char* structDef = "i|i|";
    /* Two %d slots in the order of the class's two kmdb::InInt arguments; swapping the arguments
       at a call site swaps them in the call. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetFailedFilesExistStatus);

class JMGetFailedFilesExistStatus : public KMDBProcedure<JMGetFailedFilesExistStatus_def, JMGetFailedFilesExistStatus_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetFailedFilesExistStatus);
