/*
 * Declares the table of export share properties. Each row names a share and ties it to a
 * subclient, a server client, a backup set and an indexing MA, along with NFS clients, read-only
 * and show-deleted flags, a point in time and a custom parameter. Foreign keys point to
 * APP_Application and APP_Client, and two indexes serve forever-share lookups.
 */
#pragma once
#include "Db/KMDBFamily.h"

// shareName and nfsClients are the largest bounded strings (2049); customParam is the only
// unbounded one.
#define APP_HEXFSExportProps_COLUMNS(COL) \
    COL(id, i) \
    COL(shareName, s, 2049) \
    COL(serverShareId, i) \
    COL(subclientId, i) \
    COL(hexfsServerId, i) \
    COL(objectGUID, s, 511) \
    COL(backupsetId, i) \
    COL(foreverShare, i) \
    COL(copyPrecedence, i) \
    COL(toTime, x) \
    COL(nfsClients, s, 2049) \
    COL(showDeleted, i) \
    COL(isReadOnly, i) \
    COL(customParam, S) \
    COL(indexingMA, i) \
    COL(status, i) \
    COL(acl, i) \
    COL(jobId, i) \
    COL(fsmType, i) \
    COL(fsmSubtype, i)

// Rows are read field by field into id lists; never copied.
KMDB_ROW_STRUCT(APP_HEXFSExportProps, APP_HEXFSExportProps_COLUMNS, KMDB_COPY_NONE);

struct APP_HEXFSExportProps_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_HEXFSExportProps);
    static constexpr const char* name = "APP_HEXFSExportProps";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_HEXFSExportProps";
    static constexpr const char* revision = "1.1.2.5";
    static constexpr const char* orderBy = "id";
    // The list is split across two literals that the compiler joins; the comma and space at the
    // end of the first piece keep copyPrecedence and toTime apart.
    static constexpr const char* columnList =
        "id, shareName, serverShareId, subclientId, hexfsServerId, objectGUID, backupsetId, foreverShare, copyPrecedence, "
        "toTime, nfsClients, showDeleted, isReadOnly, customParam, indexingMA, status, acl, jobId, fsmType, fsmSubtype";
    static constexpr const char* structDef = "i|s2049|i|i|i|s511|i|i|i|x|s2049|i|i|s|i|i|i|i|i|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // subclientId refers to APP_Application's id and hexfsServerId to APP_Client's id; backupsetId
    // and indexingMA have no foreign key here.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_Application", {{"subclientId", "id"}}, false},
        {"APP_Client", {{"hexfsServerId", "id"}}, false}
    };
    // Forever shares are looked up by subclient OR backup set: one index each.
    static constexpr const char* indexes[] = {"subclientId, foreverShare", "backupsetId, foreverShare"};
};
KMDB_SCHEMA_CLASS(APP_HEXFSExportProps);

class APP_HEXFSExportProps : public KMDBTable<APP_HEXFSExportProps_def, APP_HEXFSExportProps_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(APP_HEXFSExportProps);
