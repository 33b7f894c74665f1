// The lists of backup sets, applications, clients and client groups, and a
// client group's name.
#include "objmodel/ClientApplicationList.h"
#include "objmodel/KMClientGroup.h"

#include "Db/KMDBFamily.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "Db/Tbl/APP_Client.h"
#include "objmodel/ConfigRead.h"

#include <set>

// Client groups live in APP_ClientGroup (source/schema), which no family
// declares: cursors of our own read them.
#define ClientGroupRow_COLUMNS(COL) COL(id, i) COL(name, S)

// Row struct with an integer id column and a name string column.
KMDB_ROW_STRUCT(ClientGroupById, ClientGroupRow_COLUMNS, KMDB_COPY_NONE);
struct ClientGroupById_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ClientGroupById);
    static constexpr const char* name = "ClientGroupById";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/ClientApplicationLists";
    static constexpr const char* columnList = "id, name";
    static constexpr const char* structDef = "i|s|";
    // setValues fills the %d with the group id; at most one row is expected for an id.
    static constexpr const char* cursorTemplate = "SELECT id, name FROM APP_ClientGroup WITH (NOLOCK) WHERE id = %d";
};
KMDB_SCHEMA_CLASS(ClientGroupById);
class ClientGroupById : public KMDBCursor<ClientGroupById_def, ClientGroupById_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

KMDB_ROW_STRUCT(ClientGroupsOfClient, ClientGroupRow_COLUMNS, KMDB_COPY_NONE);
struct ClientGroupsOfClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ClientGroupsOfClient);
    static constexpr const char* name = "ClientGroupsOfClient";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/ClientApplicationLists";
    static constexpr const char* columnList = "id, name";
    static constexpr const char* structDef = "i|s|";
    // The IN subquery over the association table yields each group once, even if the client is
    // associated with it twice, and ORDER BY gives the id order the header promises.
    static constexpr const char* cursorTemplate =
        "SELECT g.id, g.name FROM APP_ClientGroup g WITH (NOLOCK) WHERE g.id IN (SELECT a.clientGroupId FROM "
        "APP_ClientGroupAssoc a WITH (NOLOCK) WHERE a.clientId = %d) ORDER BY g.id";
};
KMDB_SCHEMA_CLASS(ClientGroupsOfClient);
class ClientGroupsOfClient : public KMDBCursor<ClientGroupsOfClient_def, ClientGroupsOfClient_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

namespace {

// Must agree with kLocalZorbitOfList, which getInstanceList uses for the same rule.
constexpr unsigned long kLocalZorbit = 2;

// Goes through unsigned int, so a negative column value becomes a 32-bit value instead of
// sign-extending into unsigned long.
unsigned long idOf(int column) { return static_cast<unsigned long>(static_cast<unsigned int>(column)); }

// Narrows a read of APP_Client or APP_Application (origZBId) to a zorbit.
void whereZorbit(DBtable& table, unsigned long zorbitId)
{
    // The local zorbit also takes rows with origZBId 0, a zorbitId of 0 adds no filter, and any
    // other adds an equality test; for example, 7 appends "origZBId = 7".
    if (zorbitId == kLocalZorbit)
        table.setCatWhere(" AND ", "origZBId IN (0, %lu)", zorbitId);
    else if (zorbitId != 0)
        table.setCatWhere(" AND ", "origZBId = %lu", zorbitId);
}

}  // namespace

int ClientApplicationList::getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                            unsigned long appType, unsigned long backupSetId, void* tran, int)
{
    APP_Application app(kmobj::asTran(tran));
    // Matches every client: only the agent type and backup set narrow the read.
    app.setWhere("appTypeId = %d AND backupSet = %d", static_cast<int>(appType), static_cast<int>(backupSetId));
    return kmobj::readRows(app, [&](const APP_Application_t& row) {
        ids.push_back(idOf(row.id));
        names.push_back(row.subclientName);
    });
}

int ClientApplicationList::getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                            std::list<int>& flags, unsigned long appType, unsigned long backupSetId,
                                            void* tran, int)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("appTypeId = %d AND backupSet = %d", static_cast<int>(appType), static_cast<int>(backupSetId));
    return kmobj::readRows(app, [&](const APP_Application_t& row) {
        ids.push_back(idOf(row.id));
        names.push_back(row.subclientName);
        // Status is pushed with each row, so all three lists stay parallel.
        flags.push_back(row.subclientStatus);
    });
}

int ClientApplicationList::getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                            unsigned long clientId, unsigned long appType, unsigned long instanceId,
                                            unsigned long backupSetId, void* tran, int)
{
    APP_Application app(kmobj::asTran(tran));
    // All four ids must match exactly; 0 is taken literally here, not as a wildcard.
    app.setWhere("clientId = %d AND appTypeId = %d AND instance = %d AND backupSet = %d", static_cast<int>(clientId),
                 static_cast<int>(appType), static_cast<int>(instanceId), static_cast<int>(backupSetId));
    return kmobj::readRows(app, [&](const APP_Application_t& row) {
        ids.push_back(idOf(row.id));
        names.push_back(row.subclientName);
    });
}

int ClientApplicationList::getBackupSetList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                            std::list<int>& flags, unsigned long clientId, unsigned long appType,
                                            unsigned long instanceId, void* tran, int)
{
    APP_BackupSetName set(kmobj::asTran(tran));
    // The subquery selects backup set ids from application rows, so a set used by several
    // subclients is read once.
    set.setWhere("id IN (SELECT backupSet FROM APP_Application WHERE clientId = %d AND appTypeId = %d AND "
                 "instance = %d)",
                 static_cast<int>(clientId), static_cast<int>(appType), static_cast<int>(instanceId));
    return kmobj::readRows(set, [&](const APP_BackupSetName_t& row) {
        ids.push_back(idOf(row.id));
        names.push_back(row.name);
        flags.push_back(row.status);
    });
}

int ClientApplicationList::getApplications(std::list<std::string>& appNumbers, unsigned long zorbitId,
                                           unsigned long clientId, unsigned long appType, unsigned long instanceId,
                                           unsigned long backupSetId, void* tran, bool)
{
    APP_Application app(kmobj::asTran(tran));
    // "1 = 1" gives setCatWhere a base clause, so each filter can be appended with " AND "
    // whichever ones are present.
    app.setWhere("1 = 1");
    const struct {
        const char* format;
        unsigned long value;
    } filters[] = {{"clientId = %d", clientId},
                   {"appTypeId = %d", appType},
                   {"instance = %d", instanceId},
                   {"backupSet = %d", backupSetId}};
    // A zero id skips its filter; for example, clientId 4 and appType 33 with the rest 0 read "1 =
    // 1 AND clientId = 4 AND appTypeId = 33".
    for (const auto& f : filters)
        if (f.value != 0)
            app.setCatWhere(" AND ", f.format, static_cast<int>(f.value));
    whereZorbit(app, zorbitId);
    return kmobj::readRows(app, [&](const APP_Application_t& row) {
        // For example, row 120 with origZBId 0 gives "2:120", and with origZBId 9 gives "9:120".
        const unsigned long zorbit = row.origZBId > 0 ? idOf(row.origZBId) : kLocalZorbit;
        appNumbers.push_back(std::to_string(zorbit) + ":" + std::to_string(idOf(row.id)));
    });
}

int ClientApplicationList::getClientList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                         unsigned long zorbitId, void* tran, int)
{
    APP_Client client(kmobj::asTran(tran));
    // Same base clause, so only the zorbit filter narrows the client read.
    client.setWhere("1 = 1");
    whereZorbit(client, zorbitId);
    return kmobj::readRows(client, [&](const APP_Client_t& row) {
        ids.push_back(idOf(row.id));
        names.push_back(row.name);
    });
}

int ClientApplicationList::getClientList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                         unsigned long clientGroupId, unsigned long zorbitId, void* tran, int)
{
    APP_Client client(kmobj::asTran(tran));
    client.setWhere("id IN (SELECT clientId FROM APP_ClientGroupAssoc WHERE clientGroupId = %d)",
                    static_cast<int>(clientGroupId));
    // The zorbit filter further narrows the group's members.
    whereZorbit(client, zorbitId);
    return kmobj::readRows(client, [&](const APP_Client_t& row) {
        ids.push_back(idOf(row.id));
        names.push_back(row.name);
    });
}

int ClientApplicationList::getClientGroupList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                              unsigned long clientId, unsigned long, void* tran, int)
{
    ClientGroupsOfClient groups(kmobj::asTran(tran));
    groups.setValues(static_cast<int>(clientId));
    return kmobj::readRows(groups, [&](const ClientGroupsOfClient_t& row) {
        ids.push_back(idOf(row.id));
        // A null name column becomes an empty string, keeping names parallel to ids.
        names.push_back(row.name ? row.name : "");
    });
}

int KMClientGroup::getName(std::string& name, void* tran) const
{
    ClientGroupById group(kmobj::asTran(tran));
    group.setValues(static_cast<int>(m_groupId));
    const int rc = getOneRow(&group, false, -1, 0);
    if (rc == 0)
        name = group.getDataPtr()->name ? group.getDataPtr()->name : "";
    return rc;
}
