/*
 * Declares a table of copy statistics per job. Each row carries the job's key pair, a copy id and
 * copy name, a source copy id, transferred bytes and bytes still to copy, media usage time, stream
 * figures and failure text. The true flag ties each row to the JMJobStats row of the same pair.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMDataCopiedStatsTable_COLUMNS(COL) \
    COL(jobId, i) \
    COL(archGrpCopyID, i) \
    COL(BytesXferred, b) \
    COL(mediaUsageTime, i) \
    COL(zorbitId, i) \
    COL(copyName, S) \
    COL(srcCopyId, i) \
    COL(dataToCopy, b) \
    COL(muxFactor, i) \
    COL(destCombinedStreams, i) \
    COL(failureReason, s, 257)

/* The row struct uses the KMDB_COPY_NONE mode, unlike JMBkpStats, which uses KMDB_COPY_MEMBERWISE. */
KMDB_ROW_STRUCT(JMDataCopiedStatsTable, JMDataCopiedStatsTable_COLUMNS, KMDB_COPY_NONE);

struct JMDataCopiedStatsTable_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMDataCopiedStatsTable);
    static constexpr const char* name = "JMDataCopiedStatsTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/JMDataCopiedStatsTable";
    static constexpr const char* revision = "1.9.42.6";
    static constexpr const char* columnList = "jobId, archGrpCopyID, BytesXferred, mediaUsageTime, zorbitId, copyName, srcCopyId, dataToCopy, muxFactor, destCombinedStreams, failureReason";
    /* copyName is an S column, so it appears here as a plain s with no size. */
    static constexpr const char* structDef = "i|i|b|i|i|s|i|b|i|i|s257|";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"JMJobStats", {{"jobId", "jobId"}, {"zorbitId", "zorbitId"}}, true}
    };
    /* No key or orderBy is declared, so nothing here stops several rows from sharing a job pair.
       The only index, on jobId and zorbitId, covers per-job reads and matches the foreign key's
       columns. */
    static constexpr const char* indexes[] = {"jobId, zorbitId"};
};
KMDB_SCHEMA_CLASS(JMDataCopiedStatsTable);

class JMDataCopiedStatsTable : public KMDBTable<JMDataCopiedStatsTable_def, JMDataCopiedStatsTable_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMDataCopiedStatsTable);
