// The backup bookkeeping of an application: its reference times, the reason
// of their last change and the last job of each backup level, all kept as
// properties of its subclient.
#include "objmodel/ApplicationId.h"
#include "objmodel/SubclientTypes.h"

#include "platform/db/DBResult.h"
#include "objmodel/ConfigProps.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

using kmobj::PropOwner;

// Both ids, or none: a text that is not "zorbit:application" names nothing.
bool parseAppNumber(const char* text, unsigned long long& zorbitId, unsigned long long& appId)
{
    // A null text parses to nothing, and both ids keep the values the caller gave them.
    if (!text)
        return false;
    // strtoull sets errno only on overflow (ERANGE) and never clears it. Without this reset, a
    // stale errno would reject valid text.
    errno = 0;
    char* end = nullptr;
    const unsigned long long zorbit = std::strtoull(text, &end, 10);
    // The first number must stop exactly at ':'. "12:345" passes this check, while "12", "x:1" and
    // a number too large for unsigned long long fail it.
    if (end == text || *end != ':' || errno != 0)
        return false;
    const char* second = end + 1;
    const unsigned long long app = std::strtoull(second, &end, 10);
    // The second number must end the text. "12:" fails because end == second, and "12:345x" fails
    // because *end is 'x'.
    if (end == second || *end != '\0' || errno != 0)
        return false;
    // Both ids are written only after both numbers parse, so a failure leaves both outputs
    // untouched.
    zorbitId = zorbit;
    appId = app;
    return true;
}

// Appends the decimal number to the property name, so each reference-time type or backup level
// gets a property of its own.
std::string numbered(const char* name, long long n) { return name + std::to_string(n); }

// Snapshot and ordinary job ids are kept under different base names, so the two sets never
// overwrite each other.
const char* jobIdName(bool snapshot) { return snapshot ? kmobj::prop::kLastSnapBackupJobId : kmobj::prop::kLastBackupJobId; }

}  // namespace

ApplicationId::ApplicationId(const char* appNumber) : m_zorbitId(0), m_appId(0)
{
    // The result is ignored. Text that does not parse leaves both ids at the 0 set in the
    // initializer list, so the handle names no application.
    parseAppNumber(appNumber, m_zorbitId, m_appId);
}

int ApplicationId::getAppId(unsigned long& appId, void*) const
{
    if (!m_loaded)
        return DB_NO_DATA;
    appId = static_cast<unsigned long>(m_appId);
    return 0;
}

std::string ApplicationId::toString(void*) const
{
    // Uses the ids as given; it works on a handle that is not loaded and checks nothing against
    // the database.
    return std::to_string(m_zorbitId) + ":" + std::to_string(m_appId);
}

SubclientConf* ApplicationId::getSubclient(void* tran)
{
    if (!m_loaded)
        return nullptr;
    // The subclient is cached only after it is found installed. A failed or uninstalled lookup
    // caches nothing, so the next call asks again.
    if (!m_subclient) {
        // An uninstalled subclient keeps its row but has no configuration.
        // The Windows file-system agent's subclients are of their own class
        // (callers tell them apart by type).
        std::shared_ptr<SubclientConf> subclient;
        if (m_appTypeId == kWindowsFileSystemAppType)
            subclient = std::make_shared<Win2KFsSubclientConfiguration>(static_cast<unsigned long>(m_appId));
        else
            subclient = std::make_shared<SubclientConf>(static_cast<unsigned long>(m_appId));
        bool uninstalled = false;
        // An error from isUninstalled also gives null, the same answer as an uninstalled
        // subclient.
        if (subclient->isUninstalled(uninstalled, tran) != 0 || uninstalled)
            return nullptr;
        m_subclient = std::move(subclient);
    }
    return m_subclient.get();
}

int ApplicationId::addBackupTime(const BackupRefTime& time, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    // The time is stored as Unix seconds under the property for its own reference-time type.
    return kmobj::setProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                          numbered(kmobj::prop::kBackupRefTime, time.getRefTimeType()), time.toUnixTime(), tran);
}

int ApplicationId::getBackupTime(int type, BackupRefTime& time, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    long long seconds = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                                  numbered(kmobj::prop::kBackupRefTime, type), seconds, tran);
    // A missing property is not an error: seconds stays 0, so a time never set comes back as
    // BackupRefTime(type, KMDate(0)).
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        return rc;
    time = BackupRefTime(type, KMDate(seconds));
    return 0;
}

int ApplicationId::removeBackupTime(int type, KMClearReason reason, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    const int rc = kmobj::removeProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                                     numbered(kmobj::prop::kBackupRefTime, type), tran);
    // The reason is recorded only after the removal succeeds. If the removal fails, its code is
    // returned and the stored reason is left as it was.
    return rc != 0 ? rc : setReasonForClearBackupTime(reason, tran);
}

int ApplicationId::getReasonForClearBackupTime(KMClearReason& reason, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                                  kmobj::prop::kBackupRefTimeChangeReason, value, tran);
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        return rc;
    // A reason never set reads as the KMClearReason with value 0.
    reason = static_cast<KMClearReason>(static_cast<int>(value));
    return 0;
}

int ApplicationId::setReasonForClearBackupTime(KMClearReason reason, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    return kmobj::setProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                          kmobj::prop::kBackupRefTimeChangeReason, static_cast<long long>(reason), tran);
}

int ApplicationId::getBackupJobId(int level, bool snapshot, unsigned long& jobId, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                                  numbered(jobIdName(snapshot), level), value, tran);
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        return rc;
    // A missing property leaves value at 0, so jobId becomes 0.
    jobId = static_cast<unsigned long>(value);
    return 0;
}

int ApplicationId::updateBackupJobId(int level, bool snapshot, unsigned long jobId, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    // The job id is widened to long long, the type the property is stored as.
    return kmobj::setProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                          numbered(jobIdName(snapshot), level), static_cast<long long>(jobId), tran);
}

int ApplicationId::removeBackupJobId(int level, bool snapshot, void* tran)
{
    if (!m_loaded)
        return DB_NO_DATA;
    return kmobj::removeProp(PropOwner::Subclient, static_cast<unsigned long>(m_appId),
                             numbered(jobIdName(snapshot), level), tran);
}
