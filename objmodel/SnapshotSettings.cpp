// The snapshot, proxy, RMAN and DDR settings of subclients and
// instances (names in SnapshotSettingNames.h). A subclient's are read as
// they stood at its reference time, so that a job decides on the
// configuration it started with.
#include "objmodel/SnapshotSettingNames.h"

#include "objmodel/AgentProps.h"
#include "objmodel/Entities.h"
#include "objmodel/InstanceTypes.h"

namespace {

using kmobj::PropOwner;
namespace setting = kmobj::snapsetting;

// The setting is read as of the subclient's reference time, as a long long, then cast to the
// caller's type. value is written only on success.
template <class Number>
int snapshotNumber(const Subclient& subclient, const char* name, Number& value, void* tran)
{
    long long v = 0;
    const int rc =
        kmobj::readSettingAsOf(PropOwner::Subclient, subclient.getSubclientId(), name, v, subclient.getRefTime(), tran);
    if (rc == 0)
        value = static_cast<Number>(v);
    return rc;
}

// Built on snapshotNumber, so it uses the same reference time. Any non-zero value gives true, for
// example "1" true and "0" false.
int subclientSwitch(const Subclient& subclient, const char* name, bool& value, void* tran)
{
    long long v = 0;
    const int rc = snapshotNumber(subclient, name, v, tran);
    if (rc == 0)
        value = v != 0;
    return rc;
}

}  // namespace

// The engine id stored as decimal text, read as it stood at the reference time.
int Subclient::getSnapEngine(unsigned long& engine, void* tran)
{
    return snapshotNumber(*this, setting::kSnapEngine, engine, tran);
}

int Subclient::getEnableSnapBackups(bool& enabled, void* tran)
{
    return subclientSwitch(*this, setting::kEnableSnapBackups, enabled, tran);
}

int Subclient::getIsNetAppSnapToTapeProxyEnabled(bool& enabled, void* tran)
{
    return subclientSwitch(*this, setting::kNetAppSnapToTapeProxyEnabled, enabled, tran);
}

// Both proxy getters return a client id; whether a proxy is used at all comes from the separate
// switches.
int Subclient::getNetAppSnapToTapeProxyToUse(unsigned long& clientId, void* tran)
{
    return snapshotNumber(*this, setting::kNetAppSnapToTapeProxy, clientId, tran);
}

int Subclient::getSnapCopyToTapeProxyToUse(unsigned long& clientId, void* tran)
{
    return snapshotNumber(*this, setting::kSnapCopyToTapeProxy, clientId, tran);
}

int Subclient::getSnapCopyToTapeUseSource(bool& useSource, void* tran)
{
    return subclientSwitch(*this, setting::kSnapCopyToTapeUseSource, useSource, tran);
}

int Subclient::getRmanSnapToTapeEnabled(bool& enabled, void* tran)
{
    return subclientSwitch(*this, setting::kRmanSnapToTape, enabled, tran);
}

// The DDR replication-set id, read as of the reference time like every subclient getter here.
int Subclient::getDDRRepSetId(unsigned long& repSetId, void* tran)
{
    return snapshotNumber(*this, setting::kDDRRepSet, repSetId, tran);
}

// An instance has no reference time here, so the current value is read straight into the bool
// through readSetting.
int Instance::getRmanSnapToTapeEnabled(bool& enabled, void* tran)
{
    return kmobj::readSetting(PropOwner::Instance, getInstanceId(), setting::kRmanSnapToTape, enabled, tran);
}

// The current instance setting is read as a number through readNumberSetting rather than as of a
// reference time.
int InstanceTypeVirtualServer::getFBRWinMediaAgent(unsigned long& clientId, void* tran)
{
    return kmobj::readNumberSetting(PropOwner::Instance, getInstanceId(), setting::kFBRWinMediaAgent, clientId, tran);
}
