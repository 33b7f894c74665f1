// Block-level backup and replication settings of a subclient, and the BLR
// subclients that hang under a block-level backup subclient.
#include "objmodel/ClientApplicationList.h"
#include "objmodel/Entities.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/db/DBResult.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/StoragePropNames.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using kmobj::PropOwner;
namespace sp = kmobj::storageprop;

// Accepts only a whole decimal string that fits in int. Null, empty, trailing characters ("12a")
// and out-of-range text ("3000000000") fail and leave value unchanged. Leading spaces and a sign
// pass through strtol, so " -5" gives -5.
bool parseInt(const char* text, int& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    // Cleared first, because strtol sets errno only on overflow and leaves it alone on success.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The explicit int bounds matter where long is 64 bits, since strtol would not overflow there
    // on "3000000000".
    if (errno != 0 || *end != '\0' || v < -2147483648L || v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int Subclient::getUseBlockLevelBackup(unsigned long& value, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kUseBlockLevelBackup, value, tran);
}

int Subclient::isBlockLevelBackupOptimizeRecovery(bool& on, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, sp::kBlockLevelOptimizeRecovery, on, tran);
}

int Subclient::isBlockLevelReplicationSC(bool& isBLR, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, sp::kBlockLevelReplication, isBLR, tran);
}

// The parent id is read as a number; parentId is written only on success.
int Subclient::getParentSubclientIdForBLRSC(int& parentId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kBLRParentSubclient, parentId, tran);
}

// Maps each volume key to its parent volume subclient id from the current rows whose name starts
// with the prefix. Example: a row named with the prefix followed by "C:" and holding "42" gives
// volumes["C:"] = 42. One unparseable value fails the whole call with KM_PROP_BAD_VALUE, and a
// database error also leaves the map empty.
int Subclient::getParentVolumeSubclientMapBLRSC(std::map<std::string, int>& volumes, void* tran)
{
    volumes.clear();
    APP_SubClientProp props(kmobj::asTran(tran));
    props.setIsolationType(4);
    // The prefix is ours and holds no pattern character; the key follows it.
    props.setWhere("componentNameId = %d AND modified = 0 AND attrName LIKE '%s%%'", static_cast<int>(m_subclientId),
                   sp::kBLRParentVolumePrefix);
    // The key is whatever follows the prefix in attrName, so substr(prefix) cuts the prefix off by
    // its length.
    const size_t prefix = std::strlen(sp::kBLRParentVolumePrefix);
    bool bad = false;
    const int rc = kmdb::forEachRow(props, [&](const APP_SubClientProp_t& row) {
        int id = 0;
        if (!parseInt(row.attrVal, id)) {
            bad = true;
            // Returning here only skips this row; the scan goes on, and the flag fails the whole
            // call afterwards.
            return;
        }
        volumes[std::string(row.attrName).substr(prefix)] = id;
    });
    // A scan that runs through all rows ends with DB_NO_DATA, which is the success case; any other
    // code is an error.
    if (rc != DB_NO_DATA) {
        volumes.clear();
        return rc;
    }
    if (bad) {
        volumes.clear();
        return KM_PROP_BAD_VALUE;
    }
    // With no volume rows, the answer comes from the existence check: 0 with an empty map for an
    // existing subclient, otherwise that check's code.
    return volumes.empty() ? kmobj::subclientExists(m_subclientId, tran) : 0;
}

int Subclient::setSynthFullYetToRunForBLR(void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, sp::kBLRSynthFullYetToRun, 1, tran);
}

int Subclient::getSynthFullYetToRunForBLR(int& value, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kBLRSynthFullYetToRun, value, tran);
}

// Clearing is the counterpart of the setter, which always writes 1; the getter reads that number
// back.
int Subclient::removeSynthFullYetToRunForBLR(void* tran)
{
    return kmobj::clearSetting(PropOwner::Subclient, m_subclientId, sp::kBLRSynthFullYetToRun, tran);
}

int Subclient::getListOfVolumesWithMissingExtents(std::string& list, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, sp::kVolumesWithMissingExtents, list, tran);
}

int Subclient::setListOfVolumesWithMissingExtents(const std::string& list, void* tran)
{
    // Existence is checked first, so a missing subclient gets no property row and the check's code
    // is returned.
    const int rc = kmobj::entityExists(PropOwner::Subclient, m_subclientId, tran);
    return rc != 0 ? rc
                   : kmobj::setProp(PropOwner::Subclient, m_subclientId, sp::kVolumesWithMissingExtents,
                                    kmobj::PROP_TYPE_TEXT, list, tran);
}

// Lists, in ascending id order, the subclients whose current BLR parent property equals
// subclientId. A clientId of 0 searches every client; otherwise only that client is searched. The
// match is on text, so attrVal must equal the plain decimal form exactly, and "007" would not
// match 7. On error, ids is emptied.
int ClientApplicationList::getAssociatedBLRSubclients(unsigned long clientId, unsigned long subclientId,
                                                      std::vector<unsigned long>& ids, void* tran)
{
    ids.clear();
    APP_Application app(kmobj::asTran(tran));
    // The parent is recorded as the BLR subclient's property, in decimal.
    if (clientId != 0)
        app.setWhere("clientId = %d AND id IN (SELECT componentNameId FROM APP_SubClientProp WHERE attrName = '%s' "
                     "AND modified = 0 AND attrVal = '%d')",
                     static_cast<int>(clientId), kmobj::storageprop::kBLRParentSubclient,
                     static_cast<int>(subclientId));
    else
        app.setWhere("id IN (SELECT componentNameId FROM APP_SubClientProp WHERE attrName = '%s' AND modified = 0 "
                     "AND attrVal = '%d')",
                     kmobj::storageprop::kBLRParentSubclient, static_cast<int>(subclientId));
    app.setOrderBy("id");
    app.setIsolationType(4);
    const int rc = kmdb::forEachRow(app, [&](const APP_Application_t& row) {
        ids.push_back(static_cast<unsigned long>(static_cast<long>(row.id)));
    });
    if (rc != DB_NO_DATA) {
        ids.clear();
        return rc;
    }
    return 0;
}
