// A client's state, release and endpoint kind, from its configuration row,
// its properties and its drive association.
#include "objmodel/KMClient.h"

#include "Db/TXView/AppTeskDriveWebserverAssociation.h"
#include "Db/Tbl/APP_Client.h"
#include "platform/db/TSqlAdapter.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/KMZorbit.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

// Bit 0x1 of APP_Client.status marks a deleted (uninstalled) client.
constexpr int kClientDeleted = 0x1;
// The zorbit with id 2 also owns the clients whose origZBId is 0, that is, those that came from no
// other zorbit.
constexpr unsigned long kLocalZorbitOfClient = 2;

// The client's row into table: 0, 100 or the database code.
int readClient(unsigned long clientId, APP_Client& table)
{
    table.setWhere("id = %d", static_cast<int>(clientId));
    return kmobj::readOneRow(table);
}

// The client's drive association: 0 with the row, 100 when it has none.
int readAssociation(unsigned long clientId, AppTeskDriveWebserverAssociation& view)
{
    // At most one row is used: the first that readOneRow returns for teskClientId.
    view.setWhere("teskClientId = %d", static_cast<int>(clientId));
    return kmobj::readOneRow(view);
}

}  // namespace

KMClient::KMClient(const char* name, bool longName, int) : KMClient(std::string(name ? name : ""), longName, 0) {}

// The id stays 0 until resolve finds the name. m_eitherName keeps its default of false, so only
// one kind of name is searched.
KMClient::KMClient(const std::string& name, bool longName, int) : m_clientId(0), m_name(name), m_byName(true),
                                                                 m_longName(longName)
{
}

int KMClient::resolve(void* tran)
{
    // A client known by id is not checked here. Its absence shows as 100 when the caller reads its
    // row.
    if (!m_byName)
        return 0;
    APP_Client client(kmobj::asTran(tran));
    // The name is escaped before it goes into the SQL text, because it is pasted in by %s.
    const std::string name = kmdb::escapeSqlText(m_name);
    if (m_eitherName) {
        // Example: if "alpha" is client 7's host name and client 9's client name, the CASE
        // ordering puts client 9 first, so readOneRow takes it.
        client.setWhere("(name = '%s' OR net_hostname = '%s')", name.c_str(), name.c_str());
        // A client name wins over another client's host name.
        client.setOrderBy(("CASE WHEN name = '" + name + "' THEN 0 ELSE 1 END, id").c_str());
    } else {
        client.setWhere(m_longName ? "net_hostname = '%s'" : "name = '%s'", name.c_str());
        // Ordering by id makes the lowest id win when several clients share the name.
        client.setOrderBy("id");
    }
    if (m_inZorbit) {
        unsigned long zorbitId = 0;
        // A failed zorbit lookup (100 for an unknown or empty zorbit name) is returned as it is,
        // so it reads as "no such client".
        const int rc = KMZorbit(m_zorbitName).getZorbitId(zorbitId, tran);
        if (rc != 0)
            return rc;
        if (zorbitId == kLocalZorbitOfClient)
            client.setCatWhere("AND", " origZBId IN (0, %lu) ", zorbitId);
        else
            client.setCatWhere("AND", " origZBId = %lu ", zorbitId);
    }
    const int rc = kmobj::readOneRow(client);
    if (rc == 0) {
        m_clientId = static_cast<unsigned long>(static_cast<unsigned int>(client.getDataPtr()->id));
        // Clearing m_byName caches the result, so every later call on this object skips the name
        // query.
        m_byName = false;
    }
    return rc;
}

int KMClient::isDeleted(bool& deleted, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    rc = readClient(m_clientId, client);
    if (rc == 0)
        deleted = (client.getDataPtr()->status & kClientDeleted) != 0;
    return rc;
}

int KMClient::getReleaseId(unsigned long& releaseId, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    APP_Client client(kmobj::asTran(tran));
    rc = readClient(m_clientId, client);
    if (rc == 0)
        releaseId = static_cast<unsigned long>(static_cast<unsigned int>(client.getDataPtr()->releaseId));
    return rc;
}

int KMClient::isPersonalWorkstationEnabled(bool& enabled, void* tran)
{
    int rc = resolve(tran);
    // The existence check comes first, so a missing client answers 100, like the other getters,
    // rather than reading as an absent property.
    if (rc == 0)
        rc = kmobj::clientExists(m_clientId, tran);
    if (rc != 0)
        return rc == KM_PROP_NOT_FOUND ? DB_NO_DATA : rc;
    return kmobj::getFlagProp(kmobj::PropOwner::Client, m_clientId, kmobj::prop::kPersonalWorkstation, enabled, tran);
}

int KMClient::isTeskDriveClient(bool& teskDrive, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    AppTeskDriveWebserverAssociation view(kmobj::asTran(tran));
    rc = readAssociation(m_clientId, view);
    // 100 from the view means the client has no association. That is a valid "false" and answers
    // 0. Any other code is returned with teskDrive unchanged.
    if (rc != 0 && rc != DB_NO_DATA)
        return rc;
    teskDrive = rc == 0;
    return 0;
}

int KMClient::isSystemDriveClient(bool& systemDrive, void* tran)
{
    int rc = resolve(tran);
    if (rc != 0)
        return rc;
    AppTeskDriveWebserverAssociation view(kmobj::asTran(tran));
    rc = readAssociation(m_clientId, view);
    if (rc != 0 && rc != DB_NO_DATA)
        return rc;
    // The drive type is read only when a row was found. A client without an association is
    // therefore not a system drive client.
    systemDrive = rc == 0 && view.getDataPtr()->systemDriveType != 0;
    return 0;
}
