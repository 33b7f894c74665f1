/*
 * Declares the procedure AppIsOlderOrUpgradedClient: two int inputs, and rows of errorCode, an
 * unsized errorString text and oupgradeTime.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AppIsOlderOrUpgradedClient_COLUMNS(COL) \
    COL(errorCode, i) \
    COL(errorString, S) \
    COL(oupgradeTime, i)

/* KMDB_COPY_NONE, as in every other family in these headers that has an unsized S column. */
KMDB_ROW_STRUCT(AppIsOlderOrUpgradedClient, AppIsOlderOrUpgradedClient_COLUMNS, KMDB_COPY_NONE);

struct AppIsOlderOrUpgradedClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppIsOlderOrUpgradedClient);
    static constexpr const char* name = "AppIsOlderOrUpgradedClient";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppIsOlderOrUpgradedClient";
    static constexpr const char* procStamp = "00010002018000020000";
    static constexpr const char* columnList = "errorCode, errorString, oupgradeTime";
    /* The unsized S column appears as a bare "s", with no size, between the two "i" entries. */
    static constexpr const char* structDef = "i|s|i|";
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(AppIsOlderOrUpgradedClient);

class AppIsOlderOrUpgradedClient : public KMDBProcedure<AppIsOlderOrUpgradedClient_def, AppIsOlderOrUpgradedClient_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppIsOlderOrUpgradedClient);
