/*
 * Declares the procedure GetFRsetsWithDestClient: one int input, and rows of three ids followed by
 * three sized names.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define GetFRsetsWithDestClient_COLUMNS(COL) \
    COL(clientId, i) \
    COL(backupSetId, i) \
    COL(subClientId, i) \
    COL(clientName, s, 511) \
    COL(backupSetName, s, 257) \
    COL(subClientName, s, 257)

// It passes KMDB_COPY_MEMBERWISE, as do all the families here that have no unsized S column.
KMDB_ROW_STRUCT(GetFRsetsWithDestClient, GetFRsetsWithDestClient_COLUMNS, KMDB_COPY_MEMBERWISE);

struct GetFRsetsWithDestClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(GetFRsetsWithDestClient);
    static constexpr const char* name = "GetFRsetsWithDestClient";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/GetFRsetsWithDestClient";
    static constexpr const char* procStamp = "00010012008600020000";
    static constexpr const char* columnList = "clientId, backupSetId, subClientId, clientName, backupSetName, subClientName";
    // Each entry matches the COL in the same position: three "i" for the ids, then s511, s257 and
    // s257 from the sizes of clientName, backupSetName and subClientName.
    static constexpr const char* structDef = "i|i|i|s511|s257|s257|";
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(GetFRsetsWithDestClient);

// Input: destination client id; one row per replication set it receives.
class GetFRsetsWithDestClient : public KMDBProcedure<GetFRsetsWithDestClient_def, GetFRsetsWithDestClient_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(GetFRsetsWithDestClient);
