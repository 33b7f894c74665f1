/*
 * Declares JMRpxJobs, a per-job status row keyed by jobId and zorbitId. It holds a pair id,
 * current status, phase and attempt, throughput, the file being transferred, source and
 * destination log numbers, byte and file counts and a failure text. Unlike most job tables here it
 * declares no foreign key, so no parent row is tied to it in the key map. An index on pairId
 * serves lookups of the jobs of one pair.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMRpxJobs_COLUMNS(COL) \
    COL(jobId, i) \
    COL(pairId, i) \
    COL(currentStatus, i) \
    COL(lastStateChangeTime, i) \
    COL(lastUpdateTime, i) \
    COL(currentThroughput, f) \
    COL(currentPhase, i) \
    COL(currentAttempt, i) \
    COL(currentFileBeingTransfered, s, 4097) \
    COL(currentSourceLogNumber, i) \
    COL(currentDestinationLogNumber, i) \
    COL(lastLoggedPlayedNumber, i) \
    COL(lastLogPlayedTime, i) \
    COL(noOfGUIMonitors, i) \
    COL(bytesToTransfer, b) \
    COL(bytesTransfered, b) \
    COL(abortReason, i) \
    COL(filesToTransfer, b) \
    COL(filesTransfered, b) \
    COL(bytesReplicated, b) \
    COL(failureReason, S) \
    COL(clientStatusChangeTime, i) \
    COL(unverifiable, i) \
    COL(zorbitId, i)

/* Copy mode none; the row carries a 4097-sized string buffer and a variable-length failure text. */
KMDB_ROW_STRUCT(JMRpxJobs, JMRpxJobs_COLUMNS, KMDB_COPY_NONE);

struct JMRpxJobs_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMRpxJobs);
    static constexpr const char* name = "JMRpxJobs";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMRpxJobs";
    static constexpr const char* revision = "1.7.210.3";
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, pairId, currentStatus, lastStateChangeTime, lastUpdateTime, currentThroughput, currentPhase, currentAttempt, currentFileBeingTransfered, currentSourceLogNumber, currentDestinationLogNumber, lastLoggedPlayedNumber, lastLogPlayedTime, noOfGUIMonitors, bytesToTransfer, bytesTransfered, abortReason, filesToTransfer, filesTransfered, bytesReplicated, failureReason, clientStatusChangeTime, unverifiable, zorbitId";
    /* s4097 sizes currentFileBeingTransfered, the largest fixed buffer in these tables, while
       failureReason is the S column written as a bare s; zorbitId is last rather than second. */
    static constexpr const char* structDef = "i|i|i|i|i|f|i|i|s4097|i|i|i|i|i|b|b|i|b|b|b|s|i|i|i|";
    static constexpr const char* keys[] = {"jobId", " zorbitId"};
    /* The only secondary index; it is on pairId alone, without zorbitId. */
    static constexpr const char* indexes[] = {"pairId"};
};
KMDB_SCHEMA_CLASS(JMRpxJobs);

class JMRpxJobs : public KMDBTable<JMRpxJobs_def, JMRpxJobs_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMRpxJobs);
