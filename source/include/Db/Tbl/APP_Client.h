/*
 * Declares the client table: identity (id, name, display name, GUID), network settings (host names
 * and two ports), status, release and flags, timestamps and a free-text description. The _def
 * struct adds the key, foreign keys to the operating-system and release tables, and two lookup
 * indexes, and the class reaches the rows through KMDBTable.
 */
#pragma once
#include "Db/KMDBFamily.h"

// Most strings are bounded at 511; clientDescription alone is unbounded (S), and GUID is bounded
// at 65.
#define APP_Client_COLUMNS(COL) \
    COL(id, i) \
    COL(name, s, 511) \
    COL(simOperatingSystemId, i) \
    COL(net_hostname, s, 511) \
    COL(client_password, s, 511) \
    COL(refTime, x) \
    COL(modified, x) \
    COL(offlineEntity, i) \
    COL(offlineTimeStamp, x) \
    COL(txHostName, s, 511) \
    COL(clientDescription, S) \
    COL(jobResultDir, s, 511) \
    COL(clientSkewTime, i) \
    COL(kmdPort, i) \
    COL(evmgrcPort, i) \
    COL(status, i) \
    COL(releaseId, i) \
    COL(spaceCheckFlags, i) \
    COL(zbpId, i) \
    COL(zbpTime, x) \
    COL(origZBId, i) \
    COL(GUID, s, 65) \
    COL(specialClientFlags, i) \
    COL(displayName, s, 511)

KMDB_ROW_STRUCT(APP_Client, APP_Client_COLUMNS, KMDB_COPY_ASSIGN);

struct APP_Client_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_Client);
    static constexpr const char* name = "APP_Client";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_Client";
    static constexpr const char* revision = "1.63.2.10";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, name, simOperatingSystemId, net_hostname, client_password, refTime, modified, offlineEntity, offlineTimeStamp, txHostName, clientDescription, jobResultDir, clientSkewTime, kmdPort, evmgrcPort, status, releaseId, spaceCheckFlags, zbpId, zbpTime, origZBId, GUID, specialClientFlags, displayName";
    // The s511 entries and the lone bare "s" for clientDescription must sit at the same positions
    // as in the macro.
    static constexpr const char* structDef = "i|s511|i|s511|s511|x|x|i|x|s511|s|s511|i|i|i|i|i|i|i|x|i|s65|i|s511|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // Each entry names the referenced table, a pair giving the local column and the referenced
    // column, and a false flag, which every foreign key shown here carries.
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"simOperatingSystem", {{"simOperatingSystemId", "id"}}, false},
        {"simAllNimbraRel", {{"releaseId", "id"}}, false}
    };
    // Clients are looked up by GUID and by host name (with both ports).
    static constexpr const char* indexes[] = {"GUID", "net_hostname, kmdPort, evmgrcPort"};
};
KMDB_SCHEMA_CLASS(APP_Client);

class APP_Client : public KMDBTable<APP_Client_def, APP_Client_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(APP_Client);
