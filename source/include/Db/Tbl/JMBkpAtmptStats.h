/*
 * Describes JMBkpAtmptStats, a per-attempt row for backup jobs keyed by job, attempt number,
 * phase, zorbit and copy. It holds times, byte and object counts, status, failure reason, restart
 * string, allocation times, throughput figures and media agent. Rows are tied to JMBkpStats
 * through jobId and zorbitId, and they sort in key order.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMBkpAtmptStats_COLUMNS(COL) \
    COL(jobId, i) \
    COL(number, i) \
    COL(phase, i) \
    COL(elapsedTime, x) \
    COL(servStartDate, x) \
    COL(servEndDate, x) \
    COL(unCompBytes, b) \
    COL(compBytes, b) \
    COL(numObjects, b) \
    COL(status, i) \
    COL(failureReason, s, 257) \
    COL(writeTime, i) \
    COL(restartString, s, 1025) \
    COL(attributes, i) \
    COL(zorbitId, i) \
    COL(numFolders, b) \
    COL(archGrpId, i) \
    COL(copyId, i) \
    COL(maxStreamsUsed, i) \
    COL(modifiedTime, x) \
    COL(nwTransBytes, b) \
    COL(totalAllocationTime, i) \
    COL(totalWaitTimeBeforeAllocation, i) \
    COL(readThroughput, f) \
    COL(writeThroughput, f) \
    COL(networkThroughput, f) \
    COL(sidbLookups, f) \
    COL(mediaAgent, S)

KMDB_ROW_STRUCT(JMBkpAtmptStats, JMBkpAtmptStats_COLUMNS, KMDB_COPY_NONE);

struct JMBkpAtmptStats_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMBkpAtmptStats);
    static constexpr const char* name = "JMBkpAtmptStats";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMBkpAtmptStats";
    static constexpr const char* revision = "1.39.12.6";
    static constexpr const char* orderBy = "jobId, number, phase, zorbitId, copyId";
    static constexpr const char* columnList = "jobId, number, phase, elapsedTime, servStartDate, servEndDate, unCompBytes, compBytes, numObjects, status, failureReason, writeTime, restartString, attributes, zorbitId, numFolders, archGrpId, copyId, maxStreamsUsed, modifiedTime, nwTransBytes, totalAllocationTime, totalWaitTimeBeforeAllocation, readThroughput, writeThroughput, networkThroughput, sidbLookups, mediaAgent";
    /* The four throughput and lookup columns come just before mediaAgent, the only unsized string.
       restartString is the largest sized string, at 1025. */
    static constexpr const char* structDef = "i|i|i|x|x|x|b|b|b|i|s257|i|s1025|i|i|b|i|i|i|x|b|i|i|f|f|f|f|s|";
    /* copyId is part of the key, so one attempt and phase of a job may hold a separate row per
       copy. */
    static constexpr const char* keys[] = {"jobId", " number", "phase", "zorbitId", "copyId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMBkpStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMBkpAtmptStats);

class JMBkpAtmptStats : public KMDBTable<JMBkpAtmptStats_def, JMBkpAtmptStats_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMBkpAtmptStats);
