// The subclient's backup bookkeeping and endpoint-drive values, kept as its
// properties, and the answers its configuration row gives.
#include "platform/objmodel/Entities.h"

#include "Db/TXView/AppTeskDriveWebserverAssociation.h"
#include "Db/Tbl/APP_Application.h"
#include "platform/objmodel/ConfigProps.h"
#include "platform/objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

using kmobj::PropOwner;

// These are bits of the row's subclientStatus, and each is tested alone, so a row holding 0xC
// counts as both uninstalled and default.
constexpr int kStatusUninstalled = 0x4;
constexpr int kStatusDefault = 0x8;

// Builds a per-type property name by appending the number in decimal: a name "Ref" with 3 gives
// "Ref3", and with -1 gives "Ref-1".
std::string numbered(const char* name, long long n) { return name + std::to_string(n); }

// A number of the subclient; a value never set reads as 0, unless the
// subclient itself is missing.
int readNumber(unsigned long subclientId, const std::string& name, long long& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, subclientId, name, v, tran);
    // A missing property reads as 0 only when the subclient exists. For a missing subclient the
    // existence check's code is returned and value is left as it was; other read errors pass
    // through the same way.
    if (rc == KM_PROP_NOT_FOUND) {
        const int exists = kmobj::subclientExists(subclientId, tran);
        if (exists != 0)
            return exists;
    } else if (rc != 0) {
        return rc;
    }
    value = v;
    return 0;
}

// Writes only for a subclient that exists.
int writeNumber(unsigned long subclientId, const std::string& name, long long value, void* tran)
{
    // The existence check comes first so that no property is written for a subclient that has no
    // row.
    const int exists = kmobj::subclientExists(subclientId, tran);
    return exists != 0 ? exists : kmobj::setProp(PropOwner::Subclient, subclientId, name, value, tran);
}

int readStatus(unsigned long subclientId, int& status, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(subclientId));
    const int rc = kmobj::readOneRow(app);
    // status is written only when the row is read; otherwise its code, such as 100 for no row,
    // goes back to the caller.
    if (rc == 0)
        status = app.getDataPtr()->subclientStatus;
    return rc;
}

}  // namespace

int Subclient::getTurboReferenceTime(long& time, int type, void* tran)
{
    long long value = 0;
    const int rc = readNumber(m_subclientId, numbered(kmobj::prop::kTurboRefTime, type), value, tran);
    // The stored value is a long long and is narrowed to long here.
    if (rc == 0)
        time = static_cast<long>(value);
    return rc;
}

int Subclient::isRemoveBackupTimeAfterCurrentJob(int type, KMClearReason& reason, void* tran)
{
    long long value = 0;
    // Calls getProp directly rather than readNumber, so KM_PROP_NOT_FOUND reaches the caller as
    // "no removal pending". The stored number is cast to the reason enum as it stands.
    const int rc = kmobj::getProp(PropOwner::Subclient, m_subclientId,
                                  numbered(kmobj::prop::kRemoveBackupTimeAfterJob, type), value, tran);
    if (rc == 0)
        reason = static_cast<KMClearReason>(static_cast<int>(value));
    return rc;
}

int Subclient::clearRemoveBackupTimeAfterCurrentJob(int type, void* tran)
{
    // Uses the same per-type name that isRemoveBackupTimeAfterCurrentJob reads.
    return kmobj::removeProp(PropOwner::Subclient, m_subclientId,
                             numbered(kmobj::prop::kRemoveBackupTimeAfterJob, type), tran);
}

int Subclient::setLastBackupStartTime(int time, void* tran)
{
    return writeNumber(m_subclientId, kmobj::prop::kLastBackupStartTime, time, tran);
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

int Subclient::getTeskWebServerUrl(std::string& url, void* tran)
{
    AppTeskDriveWebserverAssociation association(kmobj::asTran(tran));
    // The association row is keyed by the client id, so the subquery maps the subclient to its
    // client first.
    association.setWhere("teskClientId IN (SELECT clientId FROM APP_Application WHERE id = %d)",
                         static_cast<int>(m_subclientId));
    const int rc = kmobj::readOneRow(association);
    // A missing association row is reported as KM_PROP_NOT_FOUND. Any other failure keeps its
    // database code and leaves url untouched, and a null URL column gives an empty string.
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
    return readNumber(m_subclientId, kmobj::prop::kFirstTeskJobId, jobId, tran);
}

int Subclient::setFirstJobIdForTesk(long long jobId, void* tran)
{
    return writeNumber(m_subclientId, kmobj::prop::kFirstTeskJobId, jobId, tran);
}

int Subclient::updateLastIncrTeskJobId(int kind, long long jobId, void* tran)
{
    return writeNumber(m_subclientId, numbered(kmobj::prop::kLastIncrTeskJobId, kind), jobId, tran);
}

int SubclientConf::getFirstJobIdForTurbo(long long& jobId, void* tran)
{
    // Same rules as the endpoint-drive job ids: an unset value reads as 0, and a write needs an
    // existing subclient.
    return readNumber(getSubclientId(), kmobj::prop::kFirstTurboJobId, jobId, tran);
}

int SubclientConf::setFirstJobIdForTurbo(long long jobId, void* tran)
{
    return writeNumber(getSubclientId(), kmobj::prop::kFirstTurboJobId, jobId, tran);
}
