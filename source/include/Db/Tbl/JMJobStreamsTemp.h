#pragma once
#include "Db/KMDBFamily.h"

#define JMJobStreamsTemp_COLUMNS(COL) \
    COL(jobId, i) \
    COL(destRcId, i) \
    COL(destReservationId, i) \
    COL(srcRcId, i) \
    COL(srcReservationId, i) \
    COL(destMedAgent, S) \
    COL(srcClient, S) \
    COL(destDriveName, S) \
    COL(srcDriveName, S) \
    COL(archGrpId, i) \
    COL(archGrpName, S) \
    COL(destCopyId, i) \
    COL(destCopyName, S) \
    COL(srcCopyId, i) \
    COL(srcCopyName, S) \
    COL(status, i) \
    COL(streamNum, i) \
    COL(isPrimary, i) \
    COL(unCompBytes, b) \
    COL(compBytes, b) \
    COL(writeTime, i) \
    COL(committedUncompBytes, b) \
    COL(committedCompBytes, b) \
    COL(committedWriteTime, i) \
    COL(numFiles, b) \
    COL(numFolders, b) \
    COL(numFailures, b) \
    COL(numSkipped, b) \
    COL(compScheme, s, 26) \
    COL(restartString, S) \
    COL(activeFile, U) \
    COL(failureReason, s, 257) \
    COL(phaseNumber, i) \
    COL(attemptNumber, i) \
    COL(guiAlertColorLevel, i) \
    COL(throughput, f) \
    COL(totalToCopy, b) \
    COL(embeddedObjects, b) \
    COL(zorbitId, i) \
    COL(transCalcParams, s, 2049) \
    COL(destStreamNum, i) \
    COL(srcBarCode, s, 257) \
    COL(destBarCode, s, 257) \
    COL(nwTransBytes, b)

KMDB_ROW_STRUCT(JMJobStreamsTemp, JMJobStreamsTemp_COLUMNS, KMDB_COPY_NONE);

struct JMJobStreamsTemp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobStreamsTemp);
    static constexpr const char* name = "JMJobStreamsTemp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobStreamsTemp";
    static constexpr const char* revision = "1.1.202.4";
    static constexpr const char* orderBy = "jobId, zorbitId, destRcId, srcRcId";
    static constexpr const char* columnList = "jobId, destRcId, destReservationId, srcRcId, srcReservationId, destMedAgent, srcClient, destDriveName, srcDriveName, archGrpId, archGrpName, destCopyId, destCopyName, srcCopyId, srcCopyName, status, streamNum, isPrimary, unCompBytes, compBytes, writeTime, committedUncompBytes, committedCompBytes, committedWriteTime, numFiles, numFolders, numFailures, numSkipped, compScheme, restartString, activeFile, failureReason, phaseNumber, attemptNumber, guiAlertColorLevel, throughput, totalToCopy, embeddedObjects, zorbitId, transCalcParams, destStreamNum, srcBarCode, destBarCode, nwTransBytes";
    static constexpr const char* structDef = "i|i|i|i|i|s|s|s|s|i|s|i|s|i|s|i|i|i|b|b|i|b|b|i|b|b|b|b|s26|s|u|s257|i|i|i|f|b|b|i|s2049|i|s257|s257|b|";
    static constexpr const char* keys[] = {"jobId", " zorbitId", " destRcId", " srcRcId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMJobStreamsTemp);

class JMJobStreamsTemp : public KMDBTable<JMJobStreamsTemp_def, JMJobStreamsTemp_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobStreamsTemp);
