/*
 * Declares HLX_SubclientTrackingInfo, which stores a tracking id and tracking time per subclient,
 * job and zorbit; rows are sorted by subclient and then by job.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define HLX_SubclientTrackingInfo_COLUMNS(COL) \
    COL(jobId, i) \
    COL(zorbitId, i) \
    COL(subclientId, i) \
    COL(trackingId, b) \
    COL(trackingTime, x)

KMDB_ROW_STRUCT(HLX_SubclientTrackingInfo, HLX_SubclientTrackingInfo_COLUMNS, KMDB_COPY_NONE);

struct HLX_SubclientTrackingInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(HLX_SubclientTrackingInfo);
    static constexpr const char* name = "HLX_SubclientTrackingInfo";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/HLX_SubclientTrackingInfo";
    static constexpr const char* revision = "1.2.84.1";
    static constexpr const char* orderBy = "subclientId, jobId";
    static constexpr const char* columnList = "jobId, zorbitId, subclientId, trackingId, trackingTime";
    static constexpr const char* structDef = "i|i|i|b|x|";
    /* Because the key starts with subclientId, a search by job alone cannot use it, which is why
       jobId gets its own index below. */
    static constexpr const char* keys[] = {"subclientId", " jobId", " zorbitId"};
    static constexpr const char* indexes[] = {"jobId"};
};
KMDB_SCHEMA_CLASS(HLX_SubclientTrackingInfo);

class HLX_SubclientTrackingInfo : public KMDBTable<HLX_SubclientTrackingInfo_def, HLX_SubclientTrackingInfo_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(HLX_SubclientTrackingInfo);
