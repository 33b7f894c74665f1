/*
 * Declares the running-backups view row. For each job it holds ids, priorities, phase and attempt
 * state, timings, transfer and indexing counters, throughput figures, and many display names and
 * reason strings. The column macro generates the row struct, the _def struct restates the columns
 * as columnList and structDef, and the class reaches the view through KMDBTable. Unlike the tables
 * here, it declares no keys, serial, order or indexes.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* The type letters are "i" for ids, flags, states and most times; "b" for file and byte counters,
   durations such as totReadTime, and wider fields such as bkpattributes and lastStateChangeTime;
   and "f" for the current and average throughputs and the SIDB lookup rates. Sized "s" is for
   bounded names and reasons, and "S" is for unbounded text such as libraryList, activeFile or
   xmlJobInfo. The sizes vary per column, from 25 up to 4097, so each must be copied exactly into
   structDef. */
#define RunningBackups_COLUMNS(COL) \
    COL(jobID, i) \
    COL(opType, i) \
    COL(userId, i) \
    COL(zorbitId, i) \
    COL(clientId, i) \
    COL(appTypeId, i) \
    COL(instance, i) \
    COL(backupSet, i) \
    COL(applicationId, i) \
    COL(bkpLevel, i) \
    COL(secondaryBkpLevel, i) \
    COL(jobIdActedOn, i) \
    COL(fromTime, i) \
    COL(toTime, i) \
    COL(state, i) \
    COL(displayState, i) \
    COL(clientPriority, i) \
    COL(opPriority, i) \
    COL(appPriority, i) \
    COL(combPriority, i) \
    COL(currentPhase, i) \
    COL(jobStartTime, i) \
    COL(attemptStartTime, i) \
    COL(elapsedTime, i) \
    COL(jobElapsedTime, i) \
    COL(startAttempts, i) \
    COL(runAttempts, i) \
    COL(initFrom, i) \
    COL(pendingCause, i) \
    COL(errorType, i) \
    COL(guiAlertColorLevel, i) \
    COL(numStreams, i) \
    COL(numStreamsAllocated, i) \
    COL(maxRestarts, i) \
    COL(restartInterval, i) \
    COL(currentPolicy, i) \
    COL(filesToXfer, b) \
    COL(filesXfered, b) \
    COL(uncompBytes, b) \
    COL(compBytes, b) \
    COL(unCompBytesToXfer, b) \
    COL(isPreemptable, i) \
    COL(percentcomplete, i) \
    COL(bkpOptions, i) \
    COL(bkpattributes, b) \
    COL(scanType, i) \
    COL(scanFileFailures, i) \
    COL(scanFolderFailures, i) \
    COL(backupFileFailures, i) \
    COL(backupFolderFailures, i) \
    COL(oraSubLevel, i) \
    COL(lastUpdateFromClient, i) \
    COL(lastStateChangeTime, b) \
    COL(noOfGUIMonitors, i) \
    COL(isScheduledAlert, i) \
    COL(jobBasedAlertId, i) \
    COL(totalMediaUsageTime, b) \
    COL(currentThroughput, f) \
    COL(averageThroughput, f) \
    COL(filesIndexed, b) \
    COL(filesFailedToIndex, b) \
    COL(filesSkippedForIndex, b) \
    COL(contentIndexDBSize, b) \
    COL(timeToComplete, i) \
    COL(backupTaskId, i) \
    COL(cloudId, i) \
    COL(retentionFlags, i) \
    COL(snapJobID, i) \
    COL(snapWFJobID, i) \
    COL(currentContext, i) \
    COL(nwTransBytes, b) \
    COL(totSkippedObjects, b) \
    COL(bkpAttributesEx, b) \
    COL(jobReferenceTime, i) \
    COL(sidbStoreId, i) \
    COL(taskId, i) \
    COL(targetClientId, i) \
    COL(totReadBytes, b) \
    COL(totReadTime, b) \
    COL(totPhysicalWriteBytes, b) \
    COL(totPhysicalWriteTime, b) \
    COL(totNwTransTime, b) \
    COL(totSidbLookups, b) \
    COL(totSidbLookupTime, b) \
    COL(readCurrentThroughput, f) \
    COL(readAverageThroughput, f) \
    COL(writeCurrentThroughput, f) \
    COL(writeAverageThroughput, f) \
    COL(networkCurrentThroughput, f) \
    COL(networkAverageThroughput, f) \
    COL(sidbCurrentLookups, f) \
    COL(sidbAverageLookups, f) \
    COL(parentJobId, i) \
    COL(subTaskName, s, 513) \
    COL(taskName, s, 513) \
    COL(sidbStoreName, s, 513) \
    COL(currentPolicyName, s, 145) \
    COL(UserName, s, 256) \
    COL(alertName, s, 513) \
    COL(clientName, s, 1021) \
    COL(appTypeName, s, 256) \
    COL(instanceName, s, 2049) \
    COL(backupSetName, s, 513) \
    COL(subclientName, s, 513) \
    COL(libraryList, S) \
    COL(driveList, S) \
    COL(failureReason, s, 257) \
    COL(DelayReason, s, 4097) \
    COL(ScanTypeChangeReasonId, s, 25) \
    COL(ScanTypeChangeReason, s, 4097) \
    COL(currentPhaseName, S) \
    COL(mediaAgentName, S) \
    COL(shortMediaAgent, S) \
    COL(activeFile, S) \
    COL(cloudName, s, 511) \
    COL(foreignToken, s, 4097) \
    COL(failureKBArticle, S) \
    COL(jobDescription, S) \
    COL(xmlJobInfo, S) \
    COL(encrypted, s, 513) \
    COL(clientDisplayName, s, 1021) \
    COL(phasePercentagesList, s, 1025) \
    COL(phaseTimingsList, s, 1025) \
    COL(selectiveVMClientDisplayName, s, 1025) \
    COL(currentPhaseType, b)

/* This is the same copy mode as APP_Client, another row that mixes many bounded strings with
   unbounded S columns. */
KMDB_ROW_STRUCT(RunningBackups, RunningBackups_COLUMNS, KMDB_COPY_ASSIGN);

struct RunningBackups_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(RunningBackups);
    static constexpr const char* name = "RunningBackups";
    /* Because no keys, serial, orderBy or indexes are declared here, whatever KMDBFamilyDefaults
       provides for them applies. */
    static constexpr int headerType = KMDB_VIEW;
    static constexpr const char* headerPath = "source/include/Db/TXView/RunningBackups";
    static constexpr const char* revision = "1.62.14.34";
    /* The list must match the macro's order one for one. Names keep their mixed case exactly as
       given in the macro (UserName, DelayReason, ScanTypeChangeReasonId). */
    static constexpr const char* columnList = "jobID, opType, userId, zorbitId, clientId, appTypeId, instance, backupSet, applicationId, bkpLevel, secondaryBkpLevel, jobIdActedOn, fromTime, toTime, state, displayState, clientPriority, opPriority, appPriority, combPriority, currentPhase, jobStartTime, attemptStartTime, elapsedTime, jobElapsedTime, startAttempts, runAttempts, initFrom, pendingCause, errorType, guiAlertColorLevel, numStreams, numStreamsAllocated, maxRestarts, restartInterval, currentPolicy, filesToXfer, filesXfered, uncompBytes, compBytes, unCompBytesToXfer, isPreemptable, percentcomplete, bkpOptions, bkpattributes, scanType, scanFileFailures, scanFolderFailures, backupFileFailures, backupFolderFailures, oraSubLevel, lastUpdateFromClient, lastStateChangeTime, noOfGUIMonitors, isScheduledAlert, jobBasedAlertId, totalMediaUsageTime, currentThroughput, averageThroughput, filesIndexed, filesFailedToIndex, filesSkippedForIndex, contentIndexDBSize, timeToComplete, backupTaskId, cloudId, retentionFlags, snapJobID, snapWFJobID, currentContext, nwTransBytes, totSkippedObjects, bkpAttributesEx, jobReferenceTime, sidbStoreId, taskId, targetClientId, totReadBytes, totReadTime, totPhysicalWriteBytes, totPhysicalWriteTime, totNwTransTime, totSidbLookups, totSidbLookupTime, readCurrentThroughput, readAverageThroughput, writeCurrentThroughput, writeAverageThroughput, networkCurrentThroughput, networkAverageThroughput, sidbCurrentLookups, sidbAverageLookups, parentJobId, subTaskName, taskName, sidbStoreName, currentPolicyName, UserName, alertName, clientName, appTypeName, instanceName, backupSetName, subclientName, libraryList, driveList, failureReason, DelayReason, ScanTypeChangeReasonId, ScanTypeChangeReason, currentPhaseName, mediaAgentName, shortMediaAgent, activeFile, cloudName, foreignToken, failureKBArticle, jobDescription, xmlJobInfo, encrypted, clientDisplayName, phasePercentagesList, phaseTimingsList, selectiveVMClientDisplayName, currentPhaseType";
    /* Read it left to right against the macro. The opening run of "i" covers jobID through
       currentPolicy, then five "b" entries cover filesToXfer through unCompBytesToXfer, and so on.
       Each S column appears as a bare "s", each bounded column carries its size (s513 for
       subTaskName, s25 for ScanTypeChangeReasonId), and the closing "b" is currentPhaseType. */
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|b|b|b|i|i|i|b|i|i|i|i|i|i|i|b|i|i|i|b|f|f|b|b|b|b|i|i|i|i|i|i|i|b|b|b|i|i|i|i|b|b|b|b|b|b|b|f|f|f|f|f|f|f|f|i|s513|s513|s513|s145|s256|s513|s1021|s256|s2049|s513|s513|s|s|s257|s4097|s25|s4097|s|s|s|s|s511|s4097|s|s|s|s513|s1021|s1025|s1025|s1025|b|";
};
KMDB_SCHEMA_CLASS(RunningBackups);

/* Inherits KMDBTable's constructors and adds nothing, so all behaviour comes from the template and
   the _def struct above. */
class RunningBackups : public KMDBTable<RunningBackups_def, RunningBackups_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(RunningBackups);
