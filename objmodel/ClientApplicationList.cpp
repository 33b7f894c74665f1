/*
 * Lists a client's agent instances and finds an instance's default backup set from the
 * APP_Application rows of one client and agent type. forEachApplication builds that read and hands
 * each row to a callback. Each method gathers ids into a std::set, so ids shared by many rows
 * appear once and come out in ascending order. getInstanceList then names each instance through
 * Instance. getDefaultBackupSet checks each backup set id in turn for a row named
 * defaultBackupSet. Both return 0, or the first database code other than the tolerated DB_NO_DATA.
 */
#include "objmodel/ClientApplicationList.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/Entities.h"

#include <set>

namespace {

// The zorbit that rows with an origZBId of 0 or less are counted under.
constexpr unsigned long kLocalZorbitOfList = 2;

// Calls each(row) for the client's applications of that agent type, in id
// order; 0 or the database code.
template <class Each>
int forEachApplication(unsigned long clientId, unsigned long appType, const char* extra, int extraValue, void* tran,
                       Each each)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("clientId = %d AND appTypeId = %d", static_cast<int>(clientId), static_cast<int>(appType));
    // extra is an optional further clause with one integer argument, joined with AND; nullptr
    // keeps only the client and type match.
    if (extra)
        app.setCatWhere(" AND ", extra, extraValue);
    return kmobj::readRows(app, each);
}

}  // namespace

int ClientApplicationList::getInstanceList(std::list<unsigned long>& ids, std::list<std::string>& names,
                                           unsigned long zorbitId, unsigned long clientId, unsigned long appType,
                                           void* tran, int)
{
    // Many subclients share one instance; the set keeps each instance id once, in ascending order.
    std::set<unsigned long> instances;
    int rc = forEachApplication(clientId, appType, nullptr, 0, tran, [&](const APP_Application_t& row) {
        // For example, origZBId 0 counts as zorbit 2 and origZBId 5 as 5; a zorbitId of 0 accepts
        // both, 2 only the first.
        const unsigned long zorbit = row.origZBId > 0 ? static_cast<unsigned long>(row.origZBId) : kLocalZorbitOfList;
        if (zorbitId == 0 || zorbit == zorbitId)
            instances.insert(static_cast<unsigned long>(static_cast<unsigned int>(row.instance)));
    });
    if (rc != 0)
        return rc;
    for (unsigned long id : instances) {
        std::string name;
        // DB_NO_DATA from the name lookup is tolerated: the instance is still listed, so ids and
        // names stay the same length.
        rc = Instance(id).getInstanceName(name, tran);
        if (rc != 0 && rc != DB_NO_DATA)
            return rc;
        ids.push_back(id);
        names.push_back(name);
    }
    return 0;
}

int ClientApplicationList::getDefaultBackupSet(unsigned long clientId, unsigned long appType, unsigned long instanceId,
                                               unsigned long& backupSetId, std::string& name, void* tran)
{
    std::set<int> sets;
    // Collects the distinct backup set ids of that instance, lowest first.
    int rc = forEachApplication(clientId, appType, "instance = %d", static_cast<int>(instanceId), tran,
                                [&](const APP_Application_t& row) { sets.insert(row.backupSet); });
    if (rc != 0)
        return rc;
    for (int id : sets) {
        APP_BackupSetName set(kmobj::asTran(tran));
        // The id must also carry the name defaultBackupSet; the lowest such id wins.
        set.setWhere("id = %d AND name = 'defaultBackupSet'", id);
        rc = kmobj::readOneRow(set);
        if (rc == 0) {
            backupSetId = static_cast<unsigned long>(static_cast<unsigned int>(id));
            name = set.getDataPtr()->name;
            return 0;
        }
        // Any error other than no row ends the search.
        if (rc != DB_NO_DATA)
            return rc;
    }
    // No set is named defaultBackupSet: backupSetId and name are left untouched.
    return DB_NO_DATA;
}


