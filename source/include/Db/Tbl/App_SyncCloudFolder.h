/*
 * Declares App_SyncCloudFolder, one row per folder keyed by syncWebFolderId, which
 * App_SyncCloudConfig rows point at; ownerId links the folder to an id in UMUsers.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define App_SyncCloudFolder_COLUMNS(COL) \
    COL(syncWebFolderName, S) \
    COL(description, S) \
    COL(created, i) \
    COL(modified, i) \
    COL(flag, i) \
    COL(ownerId, i) \
    COL(syncWebFolderId, i)

KMDB_ROW_STRUCT(App_SyncCloudFolder, App_SyncCloudFolder_COLUMNS, KMDB_COPY_NONE);

struct App_SyncCloudFolder_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(App_SyncCloudFolder);
    static constexpr const char* name = "App_SyncCloudFolder";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/App_SyncCloudFolder";
    static constexpr const char* revision = "1.2.88.4";
    static constexpr const char* orderBy = "syncWebFolderId";
    /* syncWebFolderId is the last column even though it is the key and sort column; columnList and
       the layout string keep that same order. */
    static constexpr const char* columnList = "syncWebFolderName, description, created, modified, flag, ownerId, syncWebFolderId";
    static constexpr const char* structDef = "s|s|i|i|i|i|i|";
    static constexpr const char* keys[] = {"syncWebFolderId"};
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"UMUsers", {{"ownerId", "id"}}, false}
    };
};
KMDB_SCHEMA_CLASS(App_SyncCloudFolder);

class App_SyncCloudFolder : public KMDBTable<App_SyncCloudFolder_def, App_SyncCloudFolder_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(App_SyncCloudFolder);
