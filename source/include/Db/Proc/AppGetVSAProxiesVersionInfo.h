/*
 * Declares the procedure AppGetVSAProxiesVersionInfo: one int input, and rows of an int
 * proxyClientId and a servicepackinfo text of size 257.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AppGetVSAProxiesVersionInfo_COLUMNS(COL) \
    COL(proxyClientId, i) \
    COL(servicepackinfo, s, 257)

KMDB_ROW_STRUCT(AppGetVSAProxiesVersionInfo, AppGetVSAProxiesVersionInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AppGetVSAProxiesVersionInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppGetVSAProxiesVersionInfo);
    static constexpr const char* name = "AppGetVSAProxiesVersionInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppGetVSAProxiesVersionInfo";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "proxyClientId, servicepackinfo";
    /* One entry per column in columnList order, each closed by "|": "i" for an int column and "s"
       followed by the COL size for a sized text, so COL(servicepackinfo, s, 257) gives "s257". */
    static constexpr const char* structDef = "i|s257|";
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(AppGetVSAProxiesVersionInfo);

class AppGetVSAProxiesVersionInfo : public KMDBProcedure<AppGetVSAProxiesVersionInfo_def, AppGetVSAProxiesVersionInfo_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppGetVSAProxiesVersionInfo);
