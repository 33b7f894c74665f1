// Storing a virtual machine's marked properties as APP_VMProp rows: each
// updated in place by name, or added through JMAddVmProp.
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"

#include "Db/Proc/JMAddVmProp.h"
#include "Db/Tbl/APP_VMProp.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/virtualization/jmvmprop/JMVMPropNames.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

namespace {

constexpr size_t kMaxChars = 1024;  // bytes of a name or a value
constexpr long long kTooLong = 1000;
constexpr int kAttrTypeText = 2;

// The write order: the flags of bits 18 and 19 come before bits 15 to 17.
constexpr int kStoreOrder[jmvm::kPropertyCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                   13, 14, 18, 19, 15, 16, 17, 20, 21, 22, 23, 24, 25,
                                                   26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                                   39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};

constexpr const char* kPropertyWhere = "jobId = %d AND zorbitId = %d AND VMclientId = %d AND attrName = '%s'";

}  // namespace

long long JMVMProp::checkLength(const char* operation, const std::string& name, const std::string& value)
{
    if (name.size() <= kMaxChars && value.size() <= kMaxChars)
        return 0;
    eventHandler.DebugJob(kDbTag, m_jobId, "JMVMProp::%s(), Error: Prop name [%s] or value [%s] is longer than [%d] characters",
                          operation, name.c_str(), value.c_str(), static_cast<int>(kMaxChars));
    return kTooLong;
}

long long JMVMProp::SetVMPropertiesInDB(bool insertOnly)
{
    if (m_useLastBackupVmGuestSize) {
        m_useLastBackupVmGuestSize = false;
        long long size = 0;
        bool valid = false;
        if (FetchVmGuestSizeFromLastBackupJob(m_vmClientId, size, valid) && size != 0) {
            setVMGuestSize(static_cast<unsigned long long>(size));
            setIsGuestSizeValid(valid);
        } else {
            eventHandler.DebugJob(kDbTag, m_jobId,
                                  "Warning: Unable to get the VM guest size from the last backup for VM client id "
                                  "[%d]. Using current values",
                                  m_vmClientId);
        }
    }
    if (m_dirtyMask == 0)
        return 0;
    // One unit for the whole store (a savepoint inside the caller's
    // transaction): one writer-lock turn rather than one a write. A write
    // that fails ends the store with its code; the writes before it stay,
    // committed with the unit. Only a failed commit loses them.
    DBtran unit(false);
    if (const int started = unit.startTran())
        return started;
    APP_VMProp lookup(m_tran);
    JMAddVmProp add(m_tran);
    long long rc = 0;
    for (int bit : kStoreOrder) {
        if ((m_dirtyMask & (1ULL << bit)) == 0)
            continue;
        rc = setProperty(lookup, add, jmvm::kPropertyNames[bit], textOf(bit), insertOnly);
        if (rc != 0)
            break;
    }
    if (const int committed = unit.commitTran(false)) {
        unit.rollbackTran();
        return rc != 0 ? rc : committed;
    }
    return rc;
}

long long JMVMProp::SetProperty(const std::string& name, const std::string& value, bool insertOnly)
{
    APP_VMProp lookup(m_tran);
    JMAddVmProp add(m_tran);
    return setProperty(lookup, add, name, value, insertOnly);
}

long long JMVMProp::setProperty(APP_VMProp& t, JMAddVmProp& add, const std::string& name, const std::string& value,
                                bool insertOnly)
{
    if (const long long rc = checkLength("SetProperty", name, value))
        return rc;
    if (insertOnly)
        return insertProperty(add, name, value);

    t.setWhere(kPropertyWhere, m_jobId, m_zorbitId, m_vmClientId, kmdb::escapeSqlText(name).c_str());
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == DB_NO_DATA)
        return insertProperty(add, name, value);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "APP_VMProp::getOneRow(), Failed to fetch property [%s] for ZorbitID [%d] VM client ID "
                              "[%d]. Error [%s]",
                              name.c_str(), m_zorbitId, m_vmClientId, DBtable::getErrorStr(rc).c_str());
        return rc;
    }
    eventHandler.DebugJob(3, kDbTag, m_jobId,
                          "APP_VMProp::getOneRow(), VM property [%s] for ZorbitID [%d] VM client ID [%d] exists. "
                          "Updating existing property",
                          name.c_str(), m_zorbitId, m_vmClientId);
    // Every row of the name takes the value; its type and client job stay.
    return t.rowUpdate(" attrVal = N'%s'", kmdb::escapeSqlText(value).c_str());
}

long long JMVMProp::InsertProperty(const std::string& name, const std::string& value)
{
    JMAddVmProp add(m_tran);
    return insertProperty(add, name, value);
}

long long JMVMProp::insertProperty(JMAddVmProp& proc, const std::string& name, const std::string& value)
{
    if (const long long rc = checkLength("InsertProperty", name, value))
        return rc;
    eventHandler.DebugJob(3, kDbTag, m_jobId,
                          "APP_VMProp::getOneRow(), VM property [%s] for ZorbitID [%d] VM client ID [%d] does not "
                          "exist. Adding a new one",
                          name.c_str(), m_zorbitId, m_vmClientId);
    proc.setValues(m_jobId, m_zorbitId, m_vmClientId, name, kAttrTypeText, value, m_clientJobId);
    // The procedure's errorCode is not examined: a failed insert fails the call.
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0)
        eventHandler.DebugJob(kDbTag, m_jobId,
                              " Failed to insert row in APP_VMProp table for  ZorbitID [%d] VM client ID [%d] VMprop "
                              "[%s]. Error [%s]",
                              m_zorbitId, m_vmClientId, name.c_str(), DBtable::getErrorStr(rc).c_str());
    return rc;
}
