/*
 * Declares the procedure DM2GetIndexServers: a text filter and six int inputs, answered by rows of
 * ten columns that mix ints with sized texts. The COL list, columnList and structDef name the same
 * ten columns in the same order, so a change to one needs the same change to the other two.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define DM2GetIndexServers_COLUMNS(COL) \
    COL(o_serverName, s, 1025) \
    COL(o_clientId, i) \
    COL(o_clientName, s, 513) \
    COL(o_cloudId, i) \
    COL(o_hostName, s, 513) \
    COL(o_basePort, i) \
    COL(o_engineName, s, 513) \
    COL(o_serverType, i) \
    COL(o_indexServerClientId, i) \
    COL(o_internalCloudName, s, 513)

KMDB_ROW_STRUCT(DM2GetIndexServers, DM2GetIndexServers_COLUMNS, KMDB_COPY_MEMBERWISE);

struct DM2GetIndexServers_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(DM2GetIndexServers);
    static constexpr const char* name = "DM2GetIndexServers";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/DM2GetIndexServers";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "o_serverName, o_clientId, o_clientName, o_cloudId, o_hostName, o_basePort, "
                                              "o_engineName, o_serverType, o_indexServerClientId, o_internalCloudName";
    // The sizes come from the COL entries: o_serverName is s1025 and each of the four other texts
    // is s513.
    static constexpr const char* structDef = "s1025|i|s513|i|s513|i|s513|i|i|s513|";
    // One quoted '%s' for the kmdb::InText filter, then six %d for the kmdb::InInt inputs.
    static constexpr const char* inputFormat = "'%s',%d,%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(DM2GetIndexServers);

// Inputs: name filter, the index server's client id, then five switches the
// procedure defines (callers pass 0, 0, 1, 1, 0).
class DM2GetIndexServers : public KMDBProcedure<DM2GetIndexServers_def, DM2GetIndexServers_t2, kmdb::InText, kmdb::InInt,
                                                kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(DM2GetIndexServers);
