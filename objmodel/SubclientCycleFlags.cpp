// The subclient's cycle flags and its name.
#include "objmodel/Entities.h"

#include "Db/Tbl/APP_Application.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

using kmobj::PropOwner;

// Any nonzero stored number reads as true, so 2 and -1 both give on = true; on is untouched on
// failure.
int readFlag(unsigned long subclientId, const char* name, bool& on, void* tran)
{
    long long v = 0;
    const int rc = kmobj::readSetting(PropOwner::Subclient, subclientId, name, v, tran);
    if (rc == 0)
        on = v != 0;
    return rc;
}

}  // namespace

// Reads the subclient's application row; name is written only when the read succeeds.
int Subclient::getSubclientName(std::string& name, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_subclientId));
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        name = app.getDataPtr()->subclientName;
    return rc;
}

int Subclient::getVerifySyntheticFull(long& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::readSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kVerifySyntheticFull, v, tran);
    if (rc == 0)
        value = static_cast<long>(v);
    return rc;
}

int Subclient::setVerifySyntheticFull(void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kVerifySyntheticFull, 1, tran);
}

// Clearing writes 0 and keeps the property, unlike the synthetic-full finish flag below, which is
// removed.
int Subclient::clearVerifySyntheticFull(void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kVerifySyntheticFull, 0, tran);
}

// Only the exact text "1" means pending; any other stored text, such as "0" or "true", means not
// pending. With no property, pending becomes false only if the subclient exists; otherwise the
// existence check's code is returned and pending is left unchanged.
int Subclient::isSynthFullFinishPending(bool& pending, void* tran)
{
    std::string text;
    const int rc = kmobj::getProp(PropOwner::Subclient, m_subclientId, kmobj::prop::kSynthFullFinishPending, text,
                                  tran);
    if (rc == KM_PROP_NOT_FOUND) {
        const int exists = kmobj::subclientExists(m_subclientId, tran);
        if (exists == 0)
            pending = false;
        return exists;
    }
    if (rc == 0)
        pending = text == "1";
    return rc;
}

int Subclient::setSynthFullFinishPending(bool pending, void* tran)
{
    // Existence is checked first, so both setting and removing fail alike for a missing subclient.
    const int exists = kmobj::subclientExists(m_subclientId, tran);
    if (exists != 0)
        return exists;
    // The direct reader looks for the current row holding "1"; clearing ends it.
    return pending ? kmobj::setProp(PropOwner::Subclient, m_subclientId, kmobj::prop::kSynthFullFinishPending,
                                    kmobj::PROP_TYPE_TEXT, "1", tran)
                   : kmobj::removeProp(PropOwner::Subclient, m_subclientId, kmobj::prop::kSynthFullFinishPending, tran);
}

int Subclient::isForceDifferentialOnNextBackup(bool& force, void* tran)
{
    return readFlag(m_subclientId, kmobj::prop::kForceDifferential, force, tran);
}

int Subclient::setForceDifferentialOnNextBackup(bool force, void* tran)
{
    // The bool is stored as 1 or 0, which readFlag reads back as nonzero or zero.
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kForceDifferential, force ? 1 : 0, tran);
}

// Stored as a 64-bit number, and converted back to unsigned long only on success, which
// round-trips setCurrentCycleType.
int Subclient::getCurrentCycleType(unsigned long& type, void* tran)
{
    long long v = 0;
    const int rc = kmobj::readSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kCurrentCycleType, v, tran);
    if (rc == 0)
        type = static_cast<unsigned long>(v);
    return rc;
}

int Subclient::setCurrentCycleType(unsigned long type, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kCurrentCycleType, static_cast<long long>(type), tran);
}

int Subclient::getUseIncremental(unsigned long& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::readSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kUseIncremental, v, tran);
    if (rc == 0)
        value = static_cast<unsigned long>(v);
    return rc;
}

int Subclient::getFastIncrementalForCycle(bool& on, void* tran)
{
    return readFlag(m_subclientId, kmobj::prop::kFastIncrementalForCycle, on, tran);
}

int Subclient::setFastIncrementalForCycle(bool on, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kFastIncrementalForCycle, on ? 1 : 0, tran);
}

int Subclient::getIsFastIncrementalEnabled(bool& on, void* tran)
{
    return readFlag(m_subclientId, kmobj::prop::kFastIncrementalEnabled, on, tran);
}

int Subclient::setIsFastIncrementalEnabled(bool on, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kmobj::prop::kFastIncrementalEnabled, on ? 1 : 0, tran);
}

int Subclient::isReferenceCopySubclient(bool& refCopy, void* tran)
{
    return readFlag(m_subclientId, kmobj::prop::kReferenceCopySubclient, refCopy, tran);
}

int Subclient::isRefCopyFirstBackupDone(bool& done, void* tran)
{
    return readFlag(m_subclientId, kmobj::prop::kRefCopyFirstBackupDone, done, tran);
}

// The turbo flag is the same property that isIndexSubClient answers and that getIndexingSubclient
// searches for.
int SubclientConf::isSubClientTurbo(bool& turbo, void* tran)
{
    return readFlag(getSubclientId(), kmobj::prop::kTurboMode, turbo, tran);
}
