// Reading a virtual machine's properties one by one: as text, typed, and the
// fixed set a status report needs.
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"

#include "Db/Tbl/APP_VMProp.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/virtualization/jmvmprop/JMVMPropNames.h"
#include "jobmanager/virtualization/jmvmprop/Overloaded.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/BasicConversion.h"

namespace {

// The fixed set, in the order it is read (vmOperatingSystem before vmUsedSpace).
constexpr int kFixedSet[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 9,  11, 12, 13, 14, 18,
                             19, 15, 16, 17, 20, 29, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
static_assert(sizeof kFixedSet / sizeof kFixedSet[0] == 32, "the fixed set holds 32 properties");

}  // namespace

long long JMVMProp::FetchProperty(const std::string& name, std::string& value)
{
    APP_VMProp t(m_tran);
    return readProperty(t, name, value);
}

long long JMVMProp::readProperty(APP_VMProp& t, const std::string& name, std::string& value)
{
    t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d AND attrName = '%s'", m_jobId, m_zorbitId,
               m_vmClientId, kmdb::escapeSqlText(name).c_str());
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        value = t.getDataPtr()->attrVal;
        return 0;
    }
    if (rc == DB_NO_DATA)
        return 0;  // no row: the value stays as it was
    eventHandler.DebugJob(kDbTag, m_jobId,
                          "JMVMProp::FetchProperty(), Failed to fetch property [%s] for zorbitID [%d] VM client ID "
                          "[%d]. Error [%s]",
                          name.c_str(), m_zorbitId, m_vmClientId, DBtable::getErrorStr(rc).c_str());
    return rc;
}

namespace {

// The typed reads start from "0", so a missing row reads as 0 (false).
template <class T>
long long fetchTyped(JMVMProp& vm, const std::string& name, T& value)
{
    std::string text = "0";
    const long long rc = vm.FetchProperty(name, text);
    if (rc == 0)
        BasicConversion::fromString(value, text);
    return rc;
}

}  // namespace

long long JMVMProp::FetchIntProperty(const std::string& name, int& value) { return fetchTyped(*this, name, value); }

long long JMVMProp::FetchBoolProperty(const std::string& name, bool& value) { return fetchTyped(*this, name, value); }

long long JMVMProp::FetchLongProperty(const std::string& name, unsigned long& value)
{
    return fetchTyped(*this, name, value);
}

long long JMVMProp::FetchLongLongProperty(const std::string& name, unsigned long long& value)
{
    return fetchTyped(*this, name, value);
}

long long JMVMProp::fetchOne(APP_VMProp& t, int bit)
{
    const Value value = property(bit);
    // A text keeps its value when there is no row; the typed reads start from
    // "0", so a missing row reads as 0 (false).
    std::string text = "0";
    if (std::string* const* held = std::get_if<std::string*>(&value))
        text = **held;
    const long long rc = readProperty(t, jmvm::kPropertyNames[bit], text);
    if (rc != 0)
        return rc;
    std::visit(Overloaded{
                   [&](std::string* v) { *v = text; },
                   [&](int* v) { BasicConversion::fromString(*v, text); },
                   // The durations are stored in the int form and read back bit for bit.
                   [&](unsigned int* v) {
                       int i = 0;
                       if (BasicConversion::fromString(i, text))
                           *v = static_cast<unsigned int>(i);
                   },
                   [&](unsigned long* v) { BasicConversion::fromString(*v, text); },
                   [&](unsigned long long* v) { BasicConversion::fromString(*v, text); },
                   [&](bool* v) { BasicConversion::fromString(*v, text); },
                   [&](float* v) { BasicConversion::fromString(*v, text); },
                   [&](App::VSAReplicationStatus* v) {
                       int i = 0;
                       if (BasicConversion::fromString(i, text))
                           *v = static_cast<App::VSAReplicationStatus>(i);
                   },
               },
               value);
    return 0;
}

long long JMVMProp::FetchVMProperties()
{
    // One object for every read: each read of a property is one statement.
    APP_VMProp t(m_tran);
    t.setWhere("jobId = %d AND zorbitId = %d AND VMclientId = %d ", m_jobId, m_zorbitId, m_vmClientId);
    const int exists = getOneRow(&t, true, -1, 0);
    if (exists == DB_NO_DATA)
        return exists;  // no rows at all: nothing changes, nothing logged
    if (exists != 0) {
        eventHandler.DebugJob(kDbTag, m_jobId,
                              "JMVMProp::FetchVMProperties(), Failed to fetch properties for ZorbitID [%d] VM client "
                              "ID [%d]. Error [%s]",
                              m_zorbitId, m_vmClientId, DBtable::getErrorStr(exists).c_str());
        return exists;
    }
    for (int bit : kFixedSet)
        if (const long long rc = fetchOne(t, bit))
            return rc;
    if (vmPseudoJobID > 0)
        takePseudoJobBackupSetGuid();
    return 0;
}

void JMVMProp::takePseudoJobBackupSetGuid()
{
    KMManageDBForJM db;
    int appId = 0;
    if (db.GetAppIDForCompletedBackupJob(vmPseudoJobID, appId, static_cast<int>(KMManageDBForJM::getDefaultZorbitID())) !=
        0)
        return;
    ApplicationId app(static_cast<unsigned long long>(m_zorbitId), static_cast<unsigned long long>(appId));
    BackupSet* set = app.getApplicationId(m_tran) == 0 ? app.getBackupSet(m_tran) : nullptr;
    if (set == nullptr) {
        eventHandler.DebugJob(5, kDbTag, m_jobId, "JMVMProp::SetProperty(), Error: invalid appId [%d].", appId);
        return;
    }
    BackupSet backupSet(set->getBackupSetId());
    std::string guid;
    if (backupSet.getGUIDStr(guid, m_tran) == 0)
        vmBackupSetGuid = guid;
}
