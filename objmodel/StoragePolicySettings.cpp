// Where an application's jobs write: its storage policies, and the
// deduplication-database backup settings of its subclient.
#include "objmodel/AgentProps.h"
#include "objmodel/AgentSettingNames.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"

#include "Db/Tbl/APP_Application.h"
#include "objmodel/ConfigRead.h"
#include "platform/db/DBResult.h"
#include "platform/records/ArchiveGroupKinds.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

// Ids below 2 stand for no policy.
bool namesPolicy(int id) { return id >= 2; }

}  // namespace

// Only the data and index kinds are accepted, and both run the same lookup; the two unnamed id
// parameters are not used. The data policy is answered first, and the log policy is used when the
// data one names none. If neither names a policy, the answer is KM_PROP_NOT_FOUND and id stays
// untouched. Example: dataArchGrpID 1 and logArchGrpID 7 give id 7.
int ApplicationId::getArchiveGroup(unsigned long& id, unsigned long, unsigned long, int kind, void* tran) const
{
    if (kind != KM_DATA_ARCHIVE_GROUP && kind != KM_INDEX_ARCHIVE_GROUP)
        return KM_PROP_BAD_VALUE;
    // An object that is not loaded answers DB_NO_DATA without touching the database.
    if (!m_loaded)
        return DB_NO_DATA;
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_appId));
    const int rc = kmobj::readOneRow(app);
    if (rc != 0)
        return rc;
    const APP_Application_t* row = app.getDataPtr();
    int policy = row->dataArchGrpID;
    if (!namesPolicy(policy))
        policy = row->logArchGrpID;
    if (!namesPolicy(policy))
        return KM_PROP_NOT_FOUND;
    id = static_cast<unsigned long>(static_cast<long>(policy));
    return 0;
}

int Subclient::getDDBbackupFlag(bool& flag, void* tran)
{
    return kmobj::readSetting(kmobj::PropOwner::Subclient, m_subclientId, kmobj::agentsetting::kDDBBackup, flag, tran);
}

// The copy id is read as a number from the subclient's settings; copyId is written only on
// success.
int Subclient::getDDBBackupCopy(int& copyId, void* tran)
{
    return kmobj::readNumberSetting(kmobj::PropOwner::Subclient, m_subclientId, kmobj::agentsetting::kDDBBackupCopy,
                                    copyId, tran);
}
