/*
 * Declares the typed binding for JMGetSnapJobInfoForBackupCpy: one integer goes in, and rows of
 * four i columns, o_snapJobId through o_isMetadataCollected, come out. The COLUMNS macro feeds
 * KMDB_ROW_STRUCT and KMDB_DEF_COLUMNS, and columnList and structDef restate it, so a new column
 * has to go in the same position in all three.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetSnapJobInfoForBackupCpy_COLUMNS(COL) \
    COL(o_snapJobId, i) \
    COL(o_jobStartTime, i) \
    COL(o_isBlockLevel, i) \
    COL(o_isMetadataCollected, i)

KMDB_ROW_STRUCT(JMGetSnapJobInfoForBackupCpy, JMGetSnapJobInfoForBackupCpy_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetSnapJobInfoForBackupCpy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetSnapJobInfoForBackupCpy);
    static constexpr const char* name = "JMGetSnapJobInfoForBackupCpy";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetSnapJobInfoForBackupCpy";
    static constexpr const char* procStamp = "00010004000200010000";
    static constexpr const char* columnList = "o_snapJobId, o_jobStartTime, o_isBlockLevel, o_isMetadataCollected";
    /* Four i| entries, one per column. */
    static constexpr const char* structDef = "i|i|i|i|";
    /* One %d for the one kmdb::InInt. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetSnapJobInfoForBackupCpy);

class JMGetSnapJobInfoForBackupCpy : public KMDBProcedure<JMGetSnapJobInfoForBackupCpy_def, JMGetSnapJobInfoForBackupCpy_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetSnapJobInfoForBackupCpy);
