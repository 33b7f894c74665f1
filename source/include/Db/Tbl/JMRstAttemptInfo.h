/*
 * Declares JMRstAttemptInfo, with one row per attempt and phase of a restore job. Each row holds a
 * phase name and status, success, failure and byte counts, timing, failure text, allocation wait
 * times, and read, write, network and sidb byte and time totals. Rows are keyed and ordered by
 * jobId, zorbitId, attempt and phase, and go with the job's JMJobInfo row.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* The first counts come as _h/_l int pairs, while numSkipped and the read, write, network and sidb
   figures after zorbitId are single b columns. */
#define JMRstAttemptInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(attemptNum, i) \
    COL(phaseNum, i) \
    COL(phaseName, S) \
    COL(status, i) \
    COL(numSuccess_h, i) \
    COL(numSuccess_l, i) \
    COL(numFailures_h, i) \
    COL(numFailures_l, i) \
    COL(compBytes_h, i) \
    COL(compBytes_l, i) \
    COL(uCompBytes_h, i) \
    COL(uCompBytes_l, i) \
    COL(elapsedTime, i) \
    COL(startTime, i) \
    COL(endTime, i) \
    COL(failureReason, s, 257) \
    COL(numSkipped, b) \
    COL(zorbitId, i) \
    COL(totalAllocationTime, i) \
    COL(totalWaitTimeBeforeAllocation, i) \
    COL(readBytes, b) \
    COL(readTime, b) \
    COL(physicalWriteBytes, b) \
    COL(physicalWriteTime, b) \
    COL(nwTransBytes, b) \
    COL(nwTransTime, b) \
    COL(sidbLookups, b) \
    COL(sidbLookupTime, b)

KMDB_ROW_STRUCT(JMRstAttemptInfo, JMRstAttemptInfo_COLUMNS, KMDB_COPY_NONE);

struct JMRstAttemptInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMRstAttemptInfo);
    static constexpr const char* name = "JMRstAttemptInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMRstAttemptInfo";
    static constexpr const char* revision = "1.11.210.5";
    /* zorbitId sorts second even though it is the nineteenth column; for example, attempt 2 phase
       1 comes after attempt 1 phase 3 of the same job. */
    static constexpr const char* orderBy = "jobId, zorbitId, attemptNum, phaseNum";
    static constexpr const char* columnList = "jobId, attemptNum, phaseNum, phaseName, status, numSuccess_h, numSuccess_l, numFailures_h, numFailures_l, compBytes_h, compBytes_l, uCompBytes_h, uCompBytes_l, elapsedTime, startTime, endTime, failureReason, numSkipped, zorbitId, totalAllocationTime, totalWaitTimeBeforeAllocation, readBytes, readTime, physicalWriteBytes, physicalWriteTime, nwTransBytes, nwTransTime, sidbLookups, sidbLookupTime";
    /* phaseName is a bare s for its S column and failureReason is s257; the eight trailing b codes
       are readBytes through sidbLookupTime, in column order. */
    static constexpr const char* structDef = "i|i|i|s|i|i|i|i|i|i|i|i|i|i|i|i|s257|b|i|i|i|b|b|b|b|b|b|b|b|";
    static constexpr const char* keys[] = {"jobId", " zorbitId", " attemptNum", " phaseNum"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMRstAttemptInfo);

class JMRstAttemptInfo : public KMDBTable<JMRstAttemptInfo_def, JMRstAttemptInfo_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMRstAttemptInfo);
