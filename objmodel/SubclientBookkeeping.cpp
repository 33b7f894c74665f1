// The subclient's backup bookkeeping and endpoint-drive values, kept as its
// properties, and the answers its configuration row gives.
#include "objmodel/Entities.h"

#include "Db/TXView/AppTeskDriveWebserverAssociation.h"
#include "Db/Tbl/APP_Application.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

using kmobj::PropOwner;

// Bits of subclientStatus. The SQL in the indexing and default-subclient queries tests the same 4
// and 8.
constexpr int kStatusUninstalled = 0x4;
constexpr int kStatusDefault = 0x8;

// Builds the per-type property name by appending the number in decimal with no separator, so type
// 12 gives the base name followed by "12".
std::string numberedProp(const char* name, long long n) { return name + std::to_string(n); }

// Reads subclientStatus from the subclient's application row; status is written only on success.
int readStatus(unsigned long subclientId, int& status, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(subclientId));
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        status = app.getDataPtr()->subclientStatus;
    return rc;
}

}  // namespace

// Each type has its own reference time under its numbered name; the stored number is narrowed to
// long only on success.
int Subclient::getTurboReferenceTime(long& time, int type, void* tran)
{
    long long value = 0;
    const std::string name = numberedProp(kmobj::prop::kTurboRefTime, type);
    const int rc = kmobj::readSetting(PropOwner::Subclient, m_subclientId, name.c_str(), value, tran);
    if (rc == 0)
        time = static_cast<long>(value);
    return rc;
}

// The stored reason comes back in reason, converted through int. The return value is the lookup
// code, not a yes/no answer.
int Subclient::isRemoveBackupTimeAfterCurrentJob(int type, KMClearReason& reason, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, m_subclientId,
                                  numberedProp(kmobj::prop::kRemoveBackupTimeAfterJob, type), value, tran);
    if (rc == 0)
        reason = static_cast<KMClearReason>(static_cast<int>(value));
    return rc;
}

// Removes only this type's numbered property; other types keep theirs.
int Subclient::clearRemoveBackupTimeAfterCurrentJob(int type, void* tran)
{
    return kmobj::removeProp(PropOwner::Subclient, m_subclientId,
                             numberedProp(kmobj::prop::kRemoveBackupTimeAfterJob, type), tran);
}

int Subclient::setLastBackupStartTime(int time, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kLastBackupStartTime, time, tran);
}

int Subclient::isUninstalled(bool& uninstalled, void* tran)
{
    int status = 0;
    const int rc = readStatus(m_subclientId, status, tran);
    if (rc == 0)
        uninstalled = (status & kStatusUninstalled) != 0;
    return rc;
}

int Subclient::isDefaultSubclient(bool& isDefault, void* tran)
{
    int status = 0;
    const int rc = readStatus(m_subclientId, status, tran);
    if (rc == 0)
        isDefault = (status & kStatusDefault) != 0;
    return rc;
}

// Finds the web server tied to the subclient's client through the subquery. No association is
// reported as KM_PROP_NOT_FOUND rather than DB_NO_DATA, and a null URL becomes an empty string.
int Subclient::getTeskWebServerUrl(std::string& url, void* tran)
{
    AppTeskDriveWebserverAssociation association(kmobj::asTran(tran));
    association.setWhere("teskClientId IN (SELECT clientId FROM APP_Application WHERE id = %d)",
                         static_cast<int>(m_subclientId));
    const int rc = kmobj::readOneRow(association);
    if (rc == DB_NO_DATA)
        return KM_PROP_NOT_FOUND;
    if (rc == 0) {
        const char* text = association.getDataPtr()->webserverUrl;
        url = text ? text : "";
    }
    return rc;
}

int Subclient::getFirstJobIdForTesk(long long& jobId, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kFirstTeskJobId, jobId, tran);
}

int Subclient::setFirstJobIdForTesk(long long jobId, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kFirstTeskJobId, jobId, tran);
}

// Each kind has its own numbered last-job property, named as in numberedProp.
int Subclient::updateLastIncrTeskJobId(int kind, long long jobId, void* tran)
{
    const std::string name = numberedProp(kmobj::prop::kLastIncrTeskJobId, kind);
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, name.c_str(), jobId, tran);
}

// SubclientConf reads the same subclient property space through getSubclientId().
int SubclientConf::getFirstJobIdForTurbo(long long& jobId, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, getSubclientId(), kmobj::prop::kFirstTurboJobId, jobId, tran);
}

int SubclientConf::setFirstJobIdForTurbo(long long jobId, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, getSubclientId(), kmobj::prop::kFirstTurboJobId, jobId, tran);
}
