/*
 * Declares the job resource history view. For a job, zorbit, phase and attempt, each row holds a
 * reservation with stream, volume, media, drive, client and pool ids, reservation and release
 * times and type, compressed and uncompressed byte totals, a copy id and a modified timestamp.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The byte totals are 64-bit ("b"). modifiedTime is the only "x" column, and the time columns
// before it are plain ints.
#define JMJobResourceHistory_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(phaseNum, i) \
    COL(attemptNum, i) \
    COL(reservationId, i) \
    COL(StreamId, i) \
    COL(VolumeId, i) \
    COL(MediaId, i) \
    COL(DriveId, i) \
    COL(ClientId, i) \
    COL(MasterPoolId, i) \
    COL(DrivePoolId, i) \
    COL(ReservationTime, i) \
    COL(ReservationType, i) \
    COL(totalCompBytes, b) \
    COL(totalUncompBytes, b) \
    COL(copyId, i) \
    COL(ReleaseTime, i) \
    COL(RMTimeStamp, i) \
    COL(modifiedTime, x)

KMDB_ROW_STRUCT(JMJobResourceHistory, JMJobResourceHistory_COLUMNS, KMDB_COPY_MEMBERWISE);

// A server view that is read, inserted into and updated like a table.
struct JMJobResourceHistory_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMJobResourceHistory);
    static constexpr const char* name = "JMJobResourceHistory";
    static constexpr int headerType = KMDB_VIEW;
    static constexpr const char* headerPath = "source/include/Db/TXView/JMJobResourceHistory";
    static constexpr const char* revision = "1.1.2.1";
    static constexpr const char* columnList = "jobId, zorbitId, phaseNum, attemptNum, reservationId, StreamId, VolumeId, MediaId, DriveId, ClientId, MasterPoolId, DrivePoolId, ReservationTime, ReservationType, totalCompBytes, totalUncompBytes, copyId, ReleaseTime, RMTimeStamp, modifiedTime";
    // The entries follow the column macro one for one, so adding a column means adding it in three
    // places: the macro, columnList and this string.
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|i|i|i|x|";
};
KMDB_SCHEMA_CLASS(JMJobResourceHistory);

class JMJobResourceHistory : public KMDBTable<JMJobResourceHistory_def, JMJobResourceHistory_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(JMJobResourceHistory);
