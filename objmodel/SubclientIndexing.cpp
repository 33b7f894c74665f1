// Indexing settings of subclients (new-index cycles, content indexing, data
// classification), the Exchange archiver's upgrade check, and the indexing
// and default subclients of a client's agent.
#include "objmodel/ClientApplicationList.h"
#include "objmodel/Entities.h"
#include "objmodel/SubclientTypes.h"

#include "Db/Tbl/APP_Application.h"
#include "platform/db/DBResult.h"
#include "objmodel/AgentPropNames.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/StoragePropNames.h"

namespace {

using kmobj::PropOwner;
namespace sp = kmobj::storageprop;

}  // namespace

int Subclient::getArchivalCycleNum(unsigned long& number, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kArchivalCycleNum, number, tran);
}

int Subclient::setArchivalCycleNum(unsigned long number, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, sp::kArchivalCycleNum,
                               static_cast<long long>(number), tran);
}

// The read and the write share one transaction: the caller's when one is given, otherwise one
// started here. Example: a stored 41 becomes 42. Any nonzero read code is returned without writing
// anything.
int Subclient::incrementArchivalCycleNum(void* tran)
{
    // One unit, so that two increments never hand out one number.
    DBtran own;
    // When no caller transaction is given, the local one is started and used instead.
    DBtran* t = kmobj::asTran(tran);
    if (!t) {
        const int rc = own.startTran();
        if (rc != 0)
            return rc;
        t = &own;
    }
    unsigned long number = 0;
    int rc = getArchivalCycleNum(number, t);
    if (rc == 0)
        rc = kmobj::setProp(PropOwner::Subclient, m_subclientId, sp::kArchivalCycleNum,
                            static_cast<long long>(number) + 1, t);
    // Only a transaction started here is finished here; the caller's stays open for the caller to
    // commit or roll back.
    if (t == &own) {
        if (rc == 0)
            rc = own.commitTran(false);
        else
            own.rollbackTran();
    }
    return rc;
}

int Subclient::getNewIndexCycle(unsigned long& number, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kNewIndexCycle, number, tran);
}

int Subclient::getLastNewIndexCreatedYear(int& year, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kLastNewIndexYear, year, tran);
}

int Subclient::setLastNewIndexCreatedYear(int year, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, sp::kLastNewIndexYear, year, tran);
}

int Subclient::getLastNewIndexCreatedTime(long& time, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kLastNewIndexTime, time, tran);
}

int Subclient::setLastNewIndexCreatedTime(long time, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, sp::kLastNewIndexTime, time, tran);
}

int Subclient::getFastContentIndexId(unsigned long& cloudId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kFastContentIndexId, cloudId, tran);
}

// The stored number is cast to the status type as it stands; status is written only on success.
int Subclient::getAdvancedIndexingStatus(App::Indexingstatus& status, void* tran)
{
    int value = 0;
    const int rc =
        kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kAdvancedIndexingStatus, value, tran);
    if (rc == 0)
        status = static_cast<App::Indexingstatus>(value);
    return rc;
}

int Subclient::getLastJobWithIncompleteLargeFiles(long long& jobId, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, sp::kLastJobWithIncompleteLargeFiles, jobId, tran);
}

int Subclient::getLastJobWhenIndexWasQueried(long long& jobId, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, sp::kLastJobIndexQueried, jobId, tran);
}

int Subclient::setLastJobWhenIndexWasQueried(long long jobId, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, sp::kLastJobIndexQueried, jobId, tran);
}

// x and y carry nothing stored: both are set to 0, and only when the plan id was read.
int Subclient::getDCPlanID(int& planId, int& x, int& y, void* tran)
{
    const int rc = kmobj::readNumberSetting(PropOwner::Subclient, m_subclientId, sp::kDCPlanId, planId, tran);
    if (rc == 0)
        x = y = 0;
    return rc;
}

// An index subclient is the one whose turbo flag is set, so this answers exactly what
// isSubClientTurbo does.
int SubclientConf::isIndexSubClient(bool& index, void* tran)
{
    return isSubClientTurbo(index, tran);
}

int MsExchangeSubclient::isUpgradeCheckPending(bool& pending, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, getSubclientId(), kmobj::agentprop::kUpgradeCheckPending, pending,
                              tran);
}

int MsExchangeSubclient::clearUpgradeCheckPending(void* tran)
{
    return kmobj::clearSetting(PropOwner::Subclient, getSubclientId(), kmobj::agentprop::kUpgradeCheckPending, tran);
}

// A backupSetId of 0 goes to the overload without a backup set. Otherwise the lowest-id subclient
// of that client, agent type and backup set that has status bit 8, the default bit, is chosen.
// With no match, the read's code is returned and subclientId is left unchanged.
int ClientApplicationList::getDefaultSubclient(unsigned long clientId, unsigned long appType,
                                               unsigned long backupSetId, unsigned long& subclientId, void* tran)
{
    if (backupSetId == 0)
        return getDefaultSubclient(clientId, appType, subclientId, tran);
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("clientId = %d AND appTypeId = %d AND backupSet = %d AND subclientStatus & 8 = 8",
                 static_cast<int>(clientId), static_cast<int>(appType), static_cast<int>(backupSetId));
    app.setOrderBy("id");
    app.setTop(1);
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        subclientId = static_cast<unsigned long>(app.getDataPtr()->id);
    return rc;
}

// Chooses the lowest-id installed subclient of the client and agent type whose current turbo
// property is neither "0" nor empty. The test is on text, so "00" counts here though readFlag
// would read it as off. The unnamed int parameter is not used.
int ClientApplicationList::getIndexingSubclient(unsigned long clientId, unsigned long appType,
                                                unsigned long& subclientId, int, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    // Uninstalled subclients (status bit 0x4) have no configuration.
    app.setWhere("clientId = %d AND appTypeId = %d AND subclientStatus & 4 = 0 AND id IN (SELECT componentNameId FROM "
                 "APP_SubClientProp WHERE attrName = '%s' AND modified = 0 AND attrVal <> '0' AND attrVal <> '')",
                 static_cast<int>(clientId), static_cast<int>(appType), kmobj::prop::kTurboMode);
    app.setOrderBy("id");
    app.setTop(1);
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        subclientId = static_cast<unsigned long>(app.getDataPtr()->id);
    return rc;
}
