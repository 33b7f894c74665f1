/*
 * Describes ArchJobStreamStatus, with one row per job, stream reader and destination copy. Each
 * row pairs a source side and a destination side, and each side has its own copy, stream number,
 * reservation, RC, MA and drive pool ids. Segment, first volume and chunk, status and processed
 * totals sit alongside them. Two indexes let either side's reservation be found within a job.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ArchJobStreamStatus_COLUMNS(COL) \
    COL(JobId, i) \
    COL(JobToken, s, 129) \
    COL(SrcCopyId, i) \
    COL(SrcStreamNum, i) \
    COL(SrcReservationId, i) \
    COL(SrcRCId, i) \
    COL(SrcMAId, i) \
    COL(SrcDrivePoolId, i) \
    COL(DestCopyId, i) \
    COL(DestStreamNum, i) \
    COL(DestReservationId, i) \
    COL(DestRCId, i) \
    COL(DestMAId, i) \
    COL(DestDrivePoolId, i) \
    COL(StreamReaderId, i) \
    COL(SegmentId, i) \
    COL(FirstVolumeId, i) \
    COL(FirstChunkId, i) \
    COL(ZorbitId, i) \
    COL(Status, i) \
    COL(ModifiedTime, i) \
    COL(ReservationRequestId, i) \
    COL(TotalSizeToProcess, b) \
    COL(TotalSizeProcessed, b) \
    COL(destSIDBStoreId, i)

KMDB_ROW_STRUCT(ArchJobStreamStatus, ArchJobStreamStatus_COLUMNS, KMDB_COPY_ASSIGN);

struct ArchJobStreamStatus_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ArchJobStreamStatus);
    static constexpr const char* name = "ArchJobStreamStatus";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/ArchJobStreamStatus";
    static constexpr const char* revision = "1.1.86.5";
    // orderBy lists the same three columns as keys, so reads come back grouped by job and then by
    // stream reader.
    static constexpr const char* orderBy = "JobId, StreamReaderId, DestCopyId";
    static constexpr const char* columnList = "JobId, JobToken, SrcCopyId, SrcStreamNum, SrcReservationId, SrcRCId, SrcMAId, SrcDrivePoolId, DestCopyId, DestStreamNum, DestReservationId, DestRCId, DestMAId, DestDrivePoolId, StreamReaderId, SegmentId, FirstVolumeId, FirstChunkId, ZorbitId, Status, ModifiedTime, ReservationRequestId, TotalSizeToProcess, TotalSizeProcessed, destSIDBStoreId";
    // The layout string has 25 fields, one per column in columnList order. JobToken is the only
    // sized string, at 129, and the two total sizes are the only b fields.
    static constexpr const char* structDef = "i|s129|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|i|";
    static constexpr const char* keys[] = {"JobId", " StreamReaderId", " DestCopyId"};
    // A reservation is looked up from either side of the stream.
    static constexpr const char* indexes[] = {"JobId, DestRCId, DestReservationId", "JobId, SrcRCId, SrcReservationId"};
};
KMDB_SCHEMA_CLASS(ArchJobStreamStatus);

class ArchJobStreamStatus : public KMDBTable<ArchJobStreamStatus_def, ArchJobStreamStatus_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ArchJobStreamStatus);
