/*
 * Defines the App_SyncCloudConfig table, whose rows tie a folder in App_SyncCloudFolder, through
 * syncWebFolderId, to a client and subclient with a sync type and options. syncConfigId is the
 * serial and sort column. No keys entry is given, so the only other lookup structure declared is
 * the index on subclient, client and sync type.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define App_SyncCloudConfig_COLUMNS(COL) \
    COL(syncConfigId, i) \
    COL(syncWebFolderId, i) \
    COL(syncPath, S) \
    COL(clientId, i) \
    COL(subclientId, i) \
    COL(syncType, i) \
    COL(scFilterFileId, i) \
    COL(created, i) \
    COL(flag, i) \
    COL(configOptions, S) \
    COL(lastRestoreSyncJobId, i) \
    COL(parentShareId, i)

KMDB_ROW_STRUCT(App_SyncCloudConfig, App_SyncCloudConfig_COLUMNS, KMDB_COPY_NONE);

struct App_SyncCloudConfig_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(App_SyncCloudConfig);
    static constexpr const char* name = "App_SyncCloudConfig";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/App_SyncCloudConfig";
    static constexpr const char* revision = "1.5.2.4";
    static constexpr const char* orderBy = "syncConfigId";
    static constexpr const char* columnList = "syncConfigId, syncWebFolderId, syncPath, clientId, subclientId, syncType, scFilterFileId, created, flag, configOptions, lastRestoreSyncJobId, parentShareId";
    // syncPath and configOptions are declared with S in the macro, so here they appear as plain s
    // fields with no size after them; the other ten fields are i, in column order.
    static constexpr const char* structDef = "i|i|s|i|i|i|i|i|i|s|i|i|";
    static constexpr const char* serial = "syncConfigId";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"App_SyncCloudFolder", {{"syncWebFolderId", "syncWebFolderId"}}, false}
    };
    // The drive configuration of a client's subclient.
    static constexpr const char* indexes[] = {"subclientId, clientId, syncType"};
};
KMDB_SCHEMA_CLASS(App_SyncCloudConfig);

class App_SyncCloudConfig : public KMDBTable<App_SyncCloudConfig_def, App_SyncCloudConfig_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(App_SyncCloudConfig);
