/*
 * Declares the stored procedure APPGetIndexingProxyClient as a generated family: one int input and
 * a result of one int column, proxyClientId, set out in the column macro, the row struct, the
 * definition struct and the column schema that the KMDBProcedure class template puts together.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define APPGetIndexingProxyClient_COLUMNS(COL) \
    COL(proxyClientId, i)

KMDB_ROW_STRUCT(APPGetIndexingProxyClient, APPGetIndexingProxyClient_COLUMNS, KMDB_COPY_MEMBERWISE);

struct APPGetIndexingProxyClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APPGetIndexingProxyClient);
    static constexpr const char* name = "APPGetIndexingProxyClient";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/APPGetIndexingProxyClient";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "proxyClientId";
    static constexpr const char* structDef = "i|";
    // One %d for each kmdb::InInt input of the class below, in the same order.
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(APPGetIndexingProxyClient);

// Input: subclient id.
class APPGetIndexingProxyClient
    : public KMDBProcedure<APPGetIndexingProxyClient_def, APPGetIndexingProxyClient_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(APPGetIndexingProxyClient);
