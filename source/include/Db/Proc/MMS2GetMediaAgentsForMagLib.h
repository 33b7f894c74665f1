/*
 * Declares the typed binding for MMS2GetMediaAgentsForMagLib, which takes one integer and returns
 * rows of six columns: three i ids, each paired with a sized text column. Every text column has a
 * length, so the row is declared KMDB_COPY_MEMBERWISE.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define MMS2GetMediaAgentsForMagLib_COLUMNS(COL) \
    COL(o_ClientId, i) \
    COL(o_ClientName, s, 256) \
    COL(o_DrivePoolId, i) \
    COL(o_DrivePoolName, u, 1021) \
    COL(o_MasterPoolId, i) \
    COL(o_MasterPoolName, u, 1021)

KMDB_ROW_STRUCT(MMS2GetMediaAgentsForMagLib, MMS2GetMediaAgentsForMagLib_COLUMNS, KMDB_COPY_MEMBERWISE);

struct MMS2GetMediaAgentsForMagLib_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(MMS2GetMediaAgentsForMagLib);
    static constexpr const char* name = "MMS2GetMediaAgentsForMagLib";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/MMS2GetMediaAgentsForMagLib";
    static constexpr const char* procStamp = "00010007003600020000";
    // columnList is split over two lines but still follows COLUMNS order.
    static constexpr const char* columnList =
        "o_ClientId, o_ClientName, o_DrivePoolId, o_DrivePoolName, o_MasterPoolId, o_MasterPoolName";
    // The lengths in COLUMNS reappear here as s256 and u1021, so a length changed there must
    // change here too.
    static constexpr const char* structDef = "i|s256|i|u1021|i|u1021|";
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(MMS2GetMediaAgentsForMagLib);

// Input: library id (low 32 bits); one row per media agent.
class MMS2GetMediaAgentsForMagLib
    : public KMDBProcedure<MMS2GetMediaAgentsForMagLib_def, MMS2GetMediaAgentsForMagLib_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(MMS2GetMediaAgentsForMagLib);
