#pragma once
#include "Db/KMDBFamily.h"

#define MMResourceToJob_COLUMNS(COL) \
    COL(ReservationId, i) \
    COL(JobId_h, i) \
    COL(JobId_l, i) \
    COL(Priority, i) \
    COL(PreEmptable, i) \
    COL(InUse, i) \
    COL(ReserveBitMask, i) \
    COL(ReleaseTime, i) \
    COL(ReservationType, i) \
    COL(RCID, i) \
    COL(PrimaryRCID, i) \
    COL(ClientTokenId, i) \
    COL(DestMediaGroupId, i) \
    COL(LogicalReleased, i) \
    COL(Flag, i) \
    COL(CIEngineCoreId, i) \
    COL(AppClientId, i)

KMDB_ROW_STRUCT(MMResourceToJob, MMResourceToJob_COLUMNS, KMDB_COPY_MEMBERWISE);

// The media manager's table; the job manager only reads it.
struct MMResourceToJob_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(MMResourceToJob);
    static constexpr const char* name = "MMResourceToJob";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/MMResourceToJob";
    static constexpr const char* revision = "1.19.14.1";
    static constexpr const char* orderBy = "RCID";
    static constexpr const char* columnList = "ReservationId, JobId_h, JobId_l, Priority, PreEmptable, InUse, ReserveBitMask, ReleaseTime, ReservationType, RCID, PrimaryRCID, ClientTokenId, DestMediaGroupId, LogicalReleased, Flag, CIEngineCoreId, AppClientId";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|";
    static constexpr const char* keys[] = {"RCID"};
    // References into the media manager's own tables: no ownership here.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"MMResource", {{"ReservationId", "ReservationId"}}, false},
        {"MMMediaGroup", {{"DestMediaGroupId", "MediaGroupId"}}, false}
    };
    // The jobs of one reservation are read in job order; a job's
    // reservations are read by its job id.
    static constexpr const char* indexes[] = {"ReservationId, JobId_h, JobId_l", "JobId_l, JobId_h"};
};
KMDB_SCHEMA_CLASS(MMResourceToJob);

class MMResourceToJob : public KMDBTable<MMResourceToJob_def, MMResourceToJob_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(MMResourceToJob);
