/*
 * Declares a view linking a tesk client to a webserver (id and URL), an index server and a system
 * drive type. It takes no inputs, and the class derives from KMDBTable, as the other views here
 * do.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AppTeskDriveWebserverAssociation_COLUMNS(COL) \
    COL(teskClientId, i) \
    COL(webserverId, i) \
    COL(webserverUrl, S) \
    COL(indexServerId, i) \
    COL(systemDriveType, i)

KMDB_ROW_STRUCT(AppTeskDriveWebserverAssociation, AppTeskDriveWebserverAssociation_COLUMNS, KMDB_COPY_NONE);

struct AppTeskDriveWebserverAssociation_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppTeskDriveWebserverAssociation);
    static constexpr const char* name = "AppTeskDriveWebserverAssociation";
    static constexpr int headerType = KMDB_VIEW;
    static constexpr const char* headerPath = "source/include/Db/TXView/AppTeskDriveWebserverAssociation";
    /* Views carry a revision string where the procedures carry a procStamp. */
    static constexpr const char* revision = "1.1.4.4";
    static constexpr const char* columnList = "teskClientId, webserverId, webserverUrl, indexServerId, systemDriveType";
    /* webserverUrl is unbounded (S), so its entry is a bare "s"; every other column is an int. */
    static constexpr const char* structDef = "i|i|s|i|i|";
};
KMDB_SCHEMA_CLASS(AppTeskDriveWebserverAssociation);

class AppTeskDriveWebserverAssociation : public KMDBTable<AppTeskDriveWebserverAssociation_def, AppTeskDriveWebserverAssociation_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(AppTeskDriveWebserverAssociation);
