/*
 * Declares JMAdminJobInfoTable, one row per admin job per zorbit. A row holds the operation type,
 * status and service times, plus archive group, media, stream, restart, report and transfer
 * values. It belongs to a JMJobInfo row through jobId and zorbitId, which are also the key and the
 * sort order. Beyond the shared pattern, the class adds KMDB_PRIMARY_WHERE so a row can produce
 * its own key condition from its values.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMAdminJobInfoTable_COLUMNS(COL) \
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
    COL(TotalObjects, b) \
    COL(ObjectsDone, b) \
    COL(ObjectsFailed, b) \
    COL(archGrpCopyID, i) \
    COL(LibraryID, i) \
    COL(MI_InventoryType, i) \
    COL(currentWriteTime, i) \
    COL(noOfStreams, i) \
    COL(appID, i) \
    COL(dependantJobId, i) \
    COL(workFlowId, i) \
    COL(srcMediaAgent, S) \
    COL(destMediaAgent, S) \
    COL(drivePoolId, i) \
    COL(mediaId, i) \
    COL(sourceJobId, i) \
    COL(TotalSize, b) \
    COL(noOfStreamsAllocated, i) \
    COL(maxRestarts, i) \
    COL(restartInterval, i) \
    COL(embeddedObjects, b) \
    COL(uncompBytes, b) \
    COL(numFiles, b) \
    COL(skippedItems, b) \
    COL(writeTime, i) \
    COL(reportType, i) \
    COL(cloudId, i) \
    COL(reportSetId, i) \
    COL(reportName, S) \
    COL(reportSetName, S) \
    COL(fromTime, i) \
    COL(toTime, i) \
    COL(subTaskId, i) \
    COL(otherOpName, S) \
    COL(nwTransBytes, b) \
    COL(zorbitId, i)

KMDB_ROW_STRUCT(JMAdminJobInfoTable, JMAdminJobInfoTable_COLUMNS, KMDB_COPY_ASSIGN);

struct JMAdminJobInfoTable_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMAdminJobInfoTable);
    static constexpr const char* name = "JMAdminJobInfoTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMAdminJobInfoTable";
    static constexpr const char* revision = "1.42.210.3";
    static constexpr const char* orderBy = "jobId, zorbitId";
    /* zorbitId is the last column here even though it is the second key column, so the order in
       keys and orderBy differs from the column order. */
    static constexpr const char* columnList = "jobId, opType, status, servStart, servEnd, archGrpID, archGrpName, AP_NumDays, AP_IsForecast, AP_SeqNum, AC_NewMediaFlag, ER_BkpLevel, ER_DbName, ER_Destination, ER_SendCount, ER_MediasUsed, TotalObjects, ObjectsDone, ObjectsFailed, archGrpCopyID, LibraryID, MI_InventoryType, currentWriteTime, noOfStreams, appID, dependantJobId, workFlowId, srcMediaAgent, destMediaAgent, drivePoolId, mediaId, sourceJobId, TotalSize, noOfStreamsAllocated, maxRestarts, restartInterval, embeddedObjects, uncompBytes, numFiles, skippedItems, writeTime, reportType, cloudId, reportSetId, reportName, reportSetName, fromTime, toTime, subTaskId, otherOpName, nwTransBytes, zorbitId";
    static constexpr const char* structDef = "i|i|i|x|x|i|s|i|i|i|i|i|s|s|i|s|b|b|b|i|i|i|i|i|i|i|i|s|s|i|i|i|b|i|i|i|b|b|b|b|i|i|i|i|s|s|i|i|i|s|b|i|";
    static constexpr const char* keys[] = {"jobId", " zorbitId"};
    /* The indexes on opType, srcMediaAgent and destMediaAgent each end in zorbitId, so those
       searches can be narrowed to one zorbit; appID is indexed alone. */
    static constexpr const char* indexes[] = {"opType, zorbitId", "srcMediaAgent, zorbitId", "destMediaAgent, zorbitId", "appID"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobInfo", {{"jobId", "jobId"}, {" zorbitId", "zorbitId"}}, true}
    };
};
KMDB_SCHEMA_CLASS(JMAdminJobInfoTable);

class JMAdminJobInfoTable : public KMDBTable<JMAdminJobInfoTable_def, JMAdminJobInfoTable_t2> {
public:
    using KMDBTable::KMDBTable;
    /* Builds the key condition from the row's own jobId and zorbitId, in the same order as the
       placeholders. Formatting jobId 42 and zorbitId 2 gives jobId=42 AND zorbitId=2, so both must
       be set on the row first. */
    KMDB_PRIMARY_WHERE("jobId=%d AND zorbitId=%d", m_row.jobId, m_row.zorbitId)
};
KMDB_REGISTER(JMAdminJobInfoTable);
