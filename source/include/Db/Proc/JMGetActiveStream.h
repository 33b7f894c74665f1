/*
 * Declares JMGetActiveStream, whose result row has 57 columns. They are integer identifiers and
 * counters, b-typed byte, time and count totals, f-typed throughputs, sized s and u names, and
 * unsized S and U text. The procedure takes a 64-bit input and four integers. The COLUMNS list,
 * columnList and structDef give these columns in one order and must be changed together.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetActiveStream_COLUMNS(COL) \
    COL(jobID, i) \
    COL(zorbitId, i) \
    COL(destRcId, i) \
    COL(destReservationId, i) \
    COL(srcRcId, i) \
    COL(srcReservationId, i) \
    COL(archGrpId, i) \
    COL(destCopyId, i) \
    COL(srcCopyId, i) \
    COL(status, i) \
    COL(streamNum, i) \
    COL(destStreamNum, i) \
    COL(isPrimary, i) \
    COL(guiAlertColorLevel, i) \
    COL(unCompBytes, b) \
    COL(compBytes, b) \
    COL(nwTransBytes, b) \
    COL(writeTime, i) \
    COL(committedUncompBytes, b) \
    COL(committedCompBytes, b) \
    COL(committedWriteTime, i) \
    COL(numFiles, b) \
    COL(numFolders, b) \
    COL(numFailures, b) \
    COL(numSkipped, b) \
    COL(phaseNumber, i) \
    COL(attemptNumber, i) \
    COL(throughput, f) \
    COL(totalToCopy, b) \
    COL(embeddedObjects, b) \
    COL(readBytes, b) \
    COL(readTime, b) \
    COL(physicalWriteBytes, b) \
    COL(physicalWriteTime, b) \
    COL(nwTransTime, b) \
    COL(sidbLookups, b) \
    COL(sidbLookupTime, b) \
    COL(readThroughput, f) \
    COL(writeThroughput, f) \
    COL(networkThroughput, f) \
    COL(calcSidbLookups, f) \
    COL(compScheme, s, 26) \
    COL(destDriveName, u, 4097) \
    COL(srcDriveName, u, 4097) \
    COL(archGrpName, u, 577) \
    COL(destCopyName, u, 257) \
    COL(srcCopyName, u, 257) \
    COL(bkpJobIDs, S) \
    COL(destMedAgent, S) \
    COL(srcClient, S) \
    COL(restartString, S) \
    COL(activeFile, U) \
    COL(failureReason, S) \
    COL(srcBarCode, S) \
    COL(destBarCode, S) \
    COL(DelayReason, S) \
    COL(failureKBArticle, S)

/* This row holds unsized S and U columns such as bkpJobIDs and activeFile, and is declared
   KMDB_COPY_CTOR rather than KMDB_COPY_MEMBERWISE. */
KMDB_ROW_STRUCT(JMGetActiveStream, JMGetActiveStream_COLUMNS, KMDB_COPY_CTOR);

struct JMGetActiveStream_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetActiveStream);
    static constexpr const char* name = "JMGetActiveStream";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetActiveStream";
    static constexpr const char* procStamp = "00010001000200070000";
    static constexpr const char* columnList = "jobID, zorbitId, destRcId, destReservationId, srcRcId, srcReservationId, archGrpId, destCopyId, srcCopyId, status, streamNum, destStreamNum, isPrimary, guiAlertColorLevel, unCompBytes, compBytes, nwTransBytes, writeTime, committedUncompBytes, committedCompBytes, committedWriteTime, numFiles, numFolders, numFailures, numSkipped, phaseNumber, attemptNumber, throughput, totalToCopy, embeddedObjects, readBytes, readTime, physicalWriteBytes, physicalWriteTime, nwTransTime, sidbLookups, sidbLookupTime, readThroughput, writeThroughput, networkThroughput, calcSidbLookups, compScheme, destDriveName, srcDriveName, archGrpName, destCopyName, srcCopyName, bkpJobIDs, destMedAgent, srcClient, restartString, activeFile, failureReason, srcBarCode, destBarCode, DelayReason, failureKBArticle";
    /* How the COLUMNS list maps to structDef: i, b and f stay as they are, and a sized column
       keeps its size. For example, compScheme s, 26 becomes s26 and destDriveName u, 4097 becomes
       u4097. Unsized S and U become a bare s and u, so entry 52, u, is activeFile. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|b|i|b|b|i|b|b|b|b|i|i|f|b|b|b|b|b|b|b|b|b|f|f|f|f|s26|u4097|u4097|u577|u257|u257|s|s|s|s|u|s|s|s|s|s|";
    /* %lld for the leading kmdb::InInt64, then four %d for the kmdb::InInt inputs, in template
       order. */
    static constexpr const char* inputFormat = "%lld,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetActiveStream);

class JMGetActiveStream : public KMDBProcedure<JMGetActiveStream_def, JMGetActiveStream_t2, kmdb::InInt64, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetActiveStream);
