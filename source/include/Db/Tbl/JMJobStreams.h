/*
 * Declares the per-stream statistics table of a job. There is one row per job pair and per
 * destRcId and srcRcId, holding reservation ids, media agent, client, drive, archive group and
 * copy names, byte, file and time counters, committed counters, throughputs and calculation
 * parameter strings. The columns are split into a saved group and the columns appended after it.
 * columnList and structDef are built the same way, by joining the saved group's literals to the
 * rest at compile time. Rows go with their JMJobStats row.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The columns a stream row saved aside keeps too (JMJobStreamsTemp), then the rest.
#define JMJobStreams_SAVED_COLUMNS(COL) \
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
// Adjacent string literals concatenate, so columnList is this text followed by a suffix that
// starts with ", committedNumFiles". The suffix supplies the separator, which is why this list has
// no trailing comma. A column added to the saved macro must also be added here at the same
// position.
#define JMJobStreams_SAVED_COLUMN_LIST "jobId, destRcId, destReservationId, srcRcId, srcReservationId, destMedAgent, srcClient, destDriveName, srcDriveName, archGrpId, archGrpName, destCopyId, destCopyName, srcCopyId, srcCopyName, status, streamNum, isPrimary, unCompBytes, compBytes, writeTime, committedUncompBytes, committedCompBytes, committedWriteTime, numFiles, numFolders, numFailures, numSkipped, compScheme, restartString, activeFile, failureReason, phaseNumber, attemptNumber, guiAlertColorLevel, throughput, totalToCopy, embeddedObjects, zorbitId, transCalcParams, destStreamNum, srcBarCode, destBarCode, nwTransBytes"
// This definition ends with "|", so the appended "b|b|..." runs straight on: "...s257|s257|b|"
// plus "b|" gives "...s257|s257|b|b|". It must gain a field whenever the saved macro gains a
// column.
#define JMJobStreams_SAVED_STRUCT_DEF "i|i|i|i|i|s|s|s|s|i|s|i|s|i|s|i|i|i|b|b|i|b|b|i|b|b|b|b|s26|s|u|s257|i|i|i|f|b|b|i|s2049|i|s257|s257|b|"

// The saved columns expand first, so the row struct starts with them in their order, then takes
// these 17 columns. structDef's suffix has 17 fields to match: nine b, four s2049 and four f.
#define JMJobStreams_COLUMNS(COL) \
    JMJobStreams_SAVED_COLUMNS(COL) \
    COL(committedNumFiles, b) \
    COL(committedNumFolders, b) \
    COL(readBytes, b) \
    COL(readTime, b) \
    COL(physicalWriteBytes, b) \
    COL(physicalWriteTime, b) \
    COL(nwTransTime, b) \
    COL(sidbLookups, b) \
    COL(sidbLookupTime, b) \
    COL(transCalcReadParams, s, 2049) \
    COL(transCalcWriteParams, s, 2049) \
    COL(transCalcNetworkParams, s, 2049) \
    COL(transCalcSidbParams, s, 2049) \
    COL(readThroughput, f) \
    COL(writeThroughput, f) \
    COL(networkThroughput, f) \
    COL(calcSidbLookups, f)

KMDB_ROW_STRUCT(JMJobStreams, JMJobStreams_COLUMNS, KMDB_COPY_NONE);

struct JMJobStreams_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobStreams);
    static constexpr const char* name = "JMJobStreams";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobStreams";
    static constexpr const char* revision = "1.46.46.10";
    // orderBy follows the four key columns, so a job's streams come back together, ordered by
    // destRcId and then srcRcId.
    static constexpr const char* orderBy = "jobId, zorbitId, destRcId, srcRcId";
    static constexpr const char* columnList = JMJobStreams_SAVED_COLUMN_LIST ", committedNumFiles, committedNumFolders, readBytes, readTime, physicalWriteBytes, physicalWriteTime, nwTransTime, sidbLookups, sidbLookupTime, transCalcReadParams, transCalcWriteParams, transCalcNetworkParams, transCalcSidbParams, readThroughput, writeThroughput, networkThroughput, calcSidbLookups";
    static constexpr const char* structDef = JMJobStreams_SAVED_STRUCT_DEF "b|b|b|b|b|b|b|b|b|s2049|s2049|s2049|s2049|f|f|f|f|";
    // The key spans four columns, so one job holds one row per combination of destRcId and
    // srcRcId. For example, two streams of job 42 in zorbit 2 writing to destRcId 3 and 4 from
    // srcRcId 1 are two rows.
    static constexpr const char* keys[] = {"jobId", " zorbitId", " destRcId", " srcRcId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // The reader-side lookups of waiting streams filter on the source controller.
    static constexpr const char* indexes[] = {"jobId, zorbitId, srcRcId"};
};
KMDB_SCHEMA_CLASS(JMJobStreams);

class JMJobStreams : public KMDBTable<JMJobStreams_def, JMJobStreams_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobStreams);
