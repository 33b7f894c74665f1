// The entities an application reaches once loaded, its identity record and
// its two cycle numbers (kept as properties of its subclient).
#include "objmodel/ApplicationId.h"

#include "Db/Tbl/APP_Zorbit.h"
#include "platform/db/DBResult.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

using kmobj::PropOwner;

// A missing property reads as 0. Any other failure returns its code and leaves number unchanged.
int readCycle(unsigned long appId, const char* name, unsigned long& number, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, appId, name, value, tran);
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        return rc;
    number = static_cast<unsigned long>(value);
    return 0;
}

// Reads and moves the number on in one unit: the caller's transaction, or
// one of our own, so that two increments never hand out one number.
int incrementCycle(unsigned long appId, const char* name, void* tran)
{
    // own is started only when the caller passed no transaction. Otherwise it stays unused and the
    // caller decides whether to commit.
    DBtran own;
    DBtran* t = kmobj::asTran(tran);
    if (!t) {
        const int rc = own.startTran();
        if (rc != 0)
            return rc;
        t = &own;
    }
    unsigned long number = 0;
    // The read and the write share transaction t. For example, a stored 4 is written back as 5,
    // and a property never set is written as 1.
    int rc = readCycle(appId, name, number, t);
    if (rc == 0)
        rc = kmobj::setProp(PropOwner::Subclient, appId, name, static_cast<long long>(number) + 1, t);
    // Only a transaction started here is ended here: it is committed when both steps succeeded and
    // otherwise rolled back, so no half increment remains.
    if (t == &own) {
        if (rc == 0)
            rc = own.commitTran(false);
        else
            own.rollbackTran();
    }
    return rc;
}

}  // namespace

KMZorbit* ApplicationId::getZorbit(void* tran)
{
    if (!m_loaded)
        return nullptr;
    // The zorbit is cached once read. A missing zorbit row caches nothing, so later calls read
    // again.
    if (!m_zorbit) {
        APP_Zorbit zorbit(kmobj::asTran(tran));
        zorbit.setWhere("id = %d", static_cast<int>(m_zorbitId));
        if (kmobj::readOneRow(zorbit) != 0)
            return nullptr;
        // The KMZorbit is built from the row's aliasName column.
        m_zorbit = std::make_shared<KMZorbit>(std::string(zorbit.getDataPtr()->aliasName));
    }
    return m_zorbit.get();
}

KMClient* ApplicationId::getClient(void*)
{
    if (!m_loaded)
        return nullptr;
    // The client is built from the loaded client id without a database read in this method, then
    // kept for the handle's lifetime. The backup set, instance and agent type below follow the
    // same pattern.
    if (!m_client)
        m_client = std::make_shared<KMClient>(m_clientId);
    return m_client.get();
}

BackupSet* ApplicationId::getBackupSet(void*)
{
    if (!m_loaded)
        return nullptr;
    if (!m_backupSet)
        m_backupSet = std::make_shared<BackupSet>(m_backupSetId);
    return m_backupSet.get();
}

Instance* ApplicationId::getInstance(void*)
{
    if (!m_loaded)
        return nullptr;
    if (!m_instance)
        m_instance = std::make_shared<Instance>(m_instanceId);
    return m_instance.get();
}

KMApplicationType* ApplicationId::getApplicationType(void*)
{
    if (!m_loaded)
        return nullptr;
    if (!m_appType)
        m_appType = std::make_shared<KMApplicationType>(m_clientId, m_appTypeId);
    return m_appType.get();
}

AppIdInfo ApplicationId::getAppIdInfo() const
{
    AppIdInfo info;
    // A handle that is not loaded returns a default-constructed AppIdInfo.
    if (!m_loaded)
        return info;
    info.ids[0] = m_zorbitId;
    info.ids[1] = m_appId;
    info.ids[2] = m_clientId;
    info.ids[3] = m_instanceId;
    info.ids[4] = m_backupSetId;
    info.ids[5] = m_appTypeId;
    info.texts[0] = m_subclientName;
    return info;
}

int ApplicationId::getFullBackupCycleNum(unsigned long& number, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    return readCycle(static_cast<unsigned long>(m_appId), kmobj::prop::kFullBackupCycleNum, number, tran);
}

int ApplicationId::incrementFullBackupCycleNum(void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    return incrementCycle(static_cast<unsigned long>(m_appId), kmobj::prop::kFullBackupCycleNum, tran);
}

int ApplicationId::getNonFullBackupCycleNum(unsigned long& number, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    return readCycle(static_cast<unsigned long>(m_appId), kmobj::prop::kNonFullBackupCycleNum, number, tran);
}

int ApplicationId::setNonFullBackupCycleNum(const unsigned long& number, void* tran)
{
    // Each getter and setter below checks m_loaded first, so a handle whose row was never read
    // gets DB_NO_DATA before any property access.
    if (!m_loaded)
        return DB_NO_DATA;
    // A plain write that replaces the stored number. Unlike the increments, it starts no
    // transaction of its own.
    return kmobj::setProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                          kmobj::prop::kNonFullBackupCycleNum, static_cast<long long>(number), tran);
}

int ApplicationId::incrementNonFullBackupCycleNum(void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    return incrementCycle(static_cast<unsigned long>(m_appId), kmobj::prop::kNonFullBackupCycleNum, tran);
}
