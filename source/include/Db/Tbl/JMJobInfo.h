/*
 * Declares the live information table of a job, one row per jobId and zorbitId, owned by the
 * JMJobStats row of the same pair. Rows hold priorities, the current and interrupted phase, start,
 * end and elapsed times, attempt and failure counters, state and pending cause, restart, argument
 * and phase strings, library and drive lists, alert fields and description text. opType,
 * jobCategory, jobDescription, xmlJobInfo, subOpType and foreignToken also appear in JMJobStats
 * under the same names.
 */
#pragma once
#include "Db/KMDBFamily.h"

// structDef must track this order field by field. For example, failureReason is the 25th column,
// and the 25th field is s257 after fifteen i, two s, five i, one s and one i. S columns become
// plain s, and activeFile, the only U column, becomes u.
#define JMJobInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(initFrom, i) \
    COL(opType, i) \
    COL(userId, i) \
    COL(clientPriority, i) \
    COL(opPriority, i) \
    COL(appPriority, i) \
    COL(combPriority, i) \
    COL(currentPhase, i) \
    COL(jobStartTime, i) \
    COL(attemptStartTime, i) \
    COL(serverEndTime, i) \
    COL(jobElapsedTime, i) \
    COL(elapsedTime, i) \
    COL(lastStartOrRun, i) \
    COL(phaseParams, S) \
    COL(restartString, S) \
    COL(startAttempts, i) \
    COL(runAttempts, i) \
    COL(state, i) \
    COL(pendingCause, i) \
    COL(restartable, i) \
    COL(appArgs, S) \
    COL(numOfFailures, i) \
    COL(failureReason, s, 257) \
    COL(preemptable, i) \
    COL(taskLinkID, i) \
    COL(percentcomplete, i) \
    COL(displayState, i) \
    COL(zorbitId, i) \
    COL(resourcesAllocated, i) \
    COL(currentContext, i) \
    COL(libraryList, S) \
    COL(driveList, S) \
    COL(opUsername, S) \
    COL(phaseOnSuccess, i) \
    COL(interruptedPhase, i) \
    COL(errorType, i) \
    COL(currentPhaseName, S) \
    COL(timeToComplete, i) \
    COL(lastUpdateFromClient, i) \
    COL(lastStateChangeTime, b) \
    COL(jobCategory, i) \
    COL(recoveredFromServiceRestart, i) \
    COL(noOfGUIMonitors, i) \
    COL(isScheduledAlert, i) \
    COL(jobBasedAlertId, i) \
    COL(alertName, s, 257) \
    COL(shortMediaAgent, S) \
    COL(seqNumber, b) \
    COL(activeFile, U) \
    COL(guiAlertColorLevel, i) \
    COL(jobDescription, S) \
    COL(xmlJobInfo, S) \
    COL(subOpType, i) \
    COL(foreignToken, s, 4097) \
    COL(preparedJobId, i)

KMDB_ROW_STRUCT(JMJobInfo, JMJobInfo_COLUMNS, KMDB_COPY_ASSIGN);

struct JMJobInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobInfo);
    static constexpr const char* name = "JMJobInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMJobInfo";
    static constexpr const char* revision = "1.63.208.5";
    // Rows are ordered by the key pair, jobId then zorbitId.
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, initFrom, opType, userId, clientPriority, opPriority, appPriority, combPriority, currentPhase, jobStartTime, attemptStartTime, serverEndTime, jobElapsedTime, elapsedTime, lastStartOrRun, phaseParams, restartString, startAttempts, runAttempts, state, pendingCause, restartable, appArgs, numOfFailures, failureReason, preemptable, taskLinkID, percentcomplete, displayState, zorbitId, resourcesAllocated, currentContext, libraryList, driveList, opUsername, phaseOnSuccess, interruptedPhase, errorType, currentPhaseName, timeToComplete, lastUpdateFromClient, lastStateChangeTime, jobCategory, recoveredFromServiceRestart, noOfGUIMonitors, isScheduledAlert, jobBasedAlertId, alertName, shortMediaAgent, seqNumber, activeFile, guiAlertColorLevel, jobDescription, xmlJobInfo, subOpType, foreignToken, preparedJobId";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|s|s|i|i|i|i|i|s|i|s257|i|i|i|i|i|i|i|s|s|s|i|i|i|s|i|i|b|i|i|i|i|i|s257|s|b|u|i|s|s|i|s4097|i|";
    // The key is the pair, so the same jobId may hold one row per zorbit.
    static constexpr const char* keys[] = {"jobId", "zorbitId"};
    // The true flag makes this row go with its JMJobStats row. JMJobControlInfo rows are in turn
    // owned by this row, so the ownership chain runs from JMJobStats through JMJobInfo to control
    // rows.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    // opType first: the catalog-migration check selects operation type 107 of
    // every zorbit before it reads their details, and the install and
    // activity counts read by operation type and state. state first: the
    // active-job totals and the job activity level count by state; jobId
    // last, so the count of running and waiting backups joins each job to its
    // backup row from this index alone.
    static constexpr const char* indexes[] = {"zorbitId, opType", "opType, state", "state, zorbitId, opType, jobId"};
};
KMDB_SCHEMA_CLASS(JMJobInfo);

class JMJobInfo : public KMDBTable<JMJobInfo_def, JMJobInfo_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobInfo);
