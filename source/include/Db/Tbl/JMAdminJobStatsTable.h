/*
 * Defines JMAdminJobStatsTable, the stats row kept for each admin job per zorbit. It holds
 * operation type, status, service times, archive group, failure reason and code, user, streams,
 * priority, and byte, file and index counters. Its key is jobId and zorbitId. Through that pair it
 * is tied to a JMJobStats row, and its zorbitId is tied to an APP_Zorbit id. The class adds
 * KMDB_PRIMARY_WHERE so a row can state its own key condition.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAdminJobStatsTable_COLUMNS(COL) \
    COL(jobId, i) \
    COL(opType, i) \
    COL(status, i) \
    COL(servStart, x) \
    COL(servEnd, x) \
    COL(archGrpID, i) \
    COL(archGrpName, S) \
    COL(AP_NumDays, i) \
    COL(AP_IsForecast, i) \
    COL(AP_SeqNum, i) \
    COL(AC_NewMediaFlag, i) \
    COL(ER_BkpLevel, i) \
    COL(ER_DbName, S) \
    COL(ER_Destination, S) \
    COL(ER_SendCount, i) \
    COL(ER_MediasUsed, S) \
    COL(EX_TotalMedia, b) \
    COL(EX_TotalSuccess, b) \
    COL(EX_TotalFailures, b) \
    COL(initFrom, i) \
    COL(failureReason, s, 257) \
    COL(archGrpCopyID, i) \
    COL(LibraryID, i) \
    COL(MI_InventoryType, i) \
    COL(username, s, 511) \
    COL(totalWriteTime, i) \
    COL(noOfStreams, i) \
    COL(priority, i) \
    COL(zorbitId, i) \
    COL(appID, i) \
    COL(failureErrorCode, i) \
    COL(TotalSize, b) \
    COL(fullCycleNum, i) \
    COL(dataStatus, i) \
    COL(workFlowId, i) \
    COL(embeddedObjects, b) \
    COL(uncompBytes, b) \
    COL(numFiles, b) \
    COL(skippedItems, b) \
    COL(jobFlags, i) \
    COL(cloudId, i) \
    COL(successIndex, b) \
    COL(failIndex, b) \
    COL(totalBackupSize, b) \
    COL(version, i) \
    COL(fromTime, i) \
    COL(toTime, i) \
    COL(subTaskId, i) \
    COL(otherOpName, S) \
    COL(nwTransBytes, b)

KMDB_ROW_STRUCT(JMAdminJobStatsTable, JMAdminJobStatsTable_COLUMNS, KMDB_COPY_BOTH);

struct JMAdminJobStatsTable_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAdminJobStatsTable);
    static constexpr const char* name = "JMAdminJobStatsTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMAdminJobStatsTable";
    static constexpr const char* revision = "1.56.210.9";
    static constexpr const char* orderBy = "jobId, zorbitId";
    static constexpr const char* columnList = "jobId, opType, status, servStart, servEnd, archGrpID, archGrpName, AP_NumDays, AP_IsForecast, AP_SeqNum, AC_NewMediaFlag, ER_BkpLevel, ER_DbName, ER_Destination, ER_SendCount, ER_MediasUsed, EX_TotalMedia, EX_TotalSuccess, EX_TotalFailures, initFrom, failureReason, archGrpCopyID, LibraryID, MI_InventoryType, username, totalWriteTime, noOfStreams, priority, zorbitId, appID, failureErrorCode, TotalSize, fullCycleNum, dataStatus, workFlowId, embeddedObjects, uncompBytes, numFiles, skippedItems, jobFlags, cloudId, successIndex, failIndex, totalBackupSize, version, fromTime, toTime, subTaskId, otherOpName, nwTransBytes";
    /* failureReason (257) and username (511) are the sized strings. The field order matches
       columnList, so a new column goes into the macro, columnList and this string at the same
       position. */
    static constexpr const char* structDef = "i|i|i|x|x|i|s|i|i|i|i|i|s|s|i|s|b|b|b|i|s257|i|i|i|s511|i|i|i|i|i|i|b|i|i|i|b|b|b|b|i|i|b|b|b|i|i|i|i|s|b|";
    static constexpr const char* keys[] = {"jobId", "zorbitId"};
    /* The first entry links zorbitId to id in APP_Zorbit; the second pairs jobId and zorbitId with
       the same columns of JMJobStats. */
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_Zorbit", {{"zorbitId", "id"}}, false},
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    /* These indexes serve lookups by application and status, by service start and end times, and
       by archive group. */
    static constexpr const char* indexes[] = {"appID, status", "servStart, servEnd", "archGrpID"};
};
KMDB_SCHEMA_CLASS(JMAdminJobStatsTable);

class JMAdminJobStatsTable : public KMDBTable<JMAdminJobStatsTable_def, JMAdminJobStatsTable_t2> {
public:
    using KMDBTable::KMDBTable;
    /* Formats the key condition from m_row.jobId and m_row.zorbitId, so it only picks the right
       row once both are set; jobId 7 with zorbitId 3 gives jobId=7 AND zorbitId=3. */
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMAdminJobStatsTable);
