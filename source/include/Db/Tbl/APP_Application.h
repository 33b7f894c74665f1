#pragma once
#include "Db/KMDBFamily.h"

#define APP_Application_COLUMNS(COL) \
    COL(id, i) \
    COL(clientId, i) \
    COL(appTypeId, i) \
    COL(instance, i) \
    COL(backupSet, i) \
    COL(appNumber, i) \
    COL(dataArchGrpID, i) \
    COL(logArchGrpID, i) \
    COL(refTime, x) \
    COL(modified, x) \
    COL(subclientName, s, 257) \
    COL(subclientStatus, i) \
    COL(zbpId, i) \
    COL(zbpTime, x) \
    COL(origZBId, i) \
    COL(GUID, s, 65)

KMDB_ROW_STRUCT(APP_Application, APP_Application_COLUMNS, KMDB_COPY_BOTH);

struct APP_Application_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_Application);
    static constexpr const char* name = "APP_Application";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_Application";
    static constexpr const char* revision = "1.38.2.9";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, clientId, appTypeId, instance, backupSet, appNumber, dataArchGrpID, logArchGrpID, refTime, modified, subclientName, subclientStatus, zbpId, zbpTime, origZBId, GUID";
    static constexpr const char* structDef = "i|i|i|i|i|i|i|i|x|x|s257|i|i|x|i|s65|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // Spelled as the column schema has always recorded them; the second archGroup
    // entry replaces the first in the key map.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_client", {{"clientId", "id"}}, false},
        {"APP_OvuType", {{"appTypeId", "type"}}, false},
        {"APP_InstanceName", {{"instance", "id"}}, false},
        {"APP_BackupSetName", {{"backupSet", "id"}}, false},
        {"archGroup", {{"dataArchGrpId", "id"}}, false},
        {"archGroup", {{"logArchGrpID", "id"}}, false}
    };
    // Subclients of a client and agent type; the pairs of a replication set;
    // the subclients of an agent type and of an instance (in a zorbit).
    static constexpr const char* indexes[] = {"clientId, appTypeId", "backupSet", "appTypeId", "instance, zorbitId"};
    // The zorbit the application belongs to: the running-job checks filter
    // applications by it; the family itself does not read it. Applications
    // written here belong to the local zorbit.
    static constexpr const char* extraColumns = "zorbitId INTEGER NOT NULL DEFAULT 2";
};
KMDB_SCHEMA_CLASS(APP_Application);

class APP_Application : public KMDBTable<APP_Application_def, APP_Application_t2> {
public:
    using KMDBTable::KMDBTable;
    KMDB_PRIMARY_WHERE("id=%d", m_row.id)
};
KMDB_REGISTER(APP_Application);
