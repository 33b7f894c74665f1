// What the object model keeps about virtual-server subclients and the
// clients the virtual-server agent discovered: properties of their own.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/SubclientTypes.h"

#include "platform/settings/KMGlobalParam.h"

using kmobj::PropOwner;

namespace {

// Property names as stored; the first two are read for subclients, the last two for clients.
constexpr const char* kCollectVssMetadata = "Collect VSS Metadata";
constexpr const char* kRetentionOverride = "Subclient Retention Override";
constexpr const char* kDiscoveredClient = "VSA Discovered Client";
constexpr const char* kDiscoveredSubclient = "VSA Discovered Subclient Id";

// A subclient's flag; a subclient without a configuration row is not found
// rather than unset.
int vsSubclientFlag(unsigned long subclientId, const char* name, bool& flag, void* tran)
{
    // A missing subclient returns the existence code before any flag is read.
    int rc = kmobj::subclientExists(subclientId, tran);
    if (rc != 0)
        return rc;
    // Read into a local and copied out only when the read succeeds, so on any failure the caller's
    // flag is left as it was.
    bool value = false;
    rc = kmobj::getFlagProp(PropOwner::Subclient, subclientId, name, value, tran);
    if (rc == 0)
        flag = value;
    return rc;
}

}  // namespace

int VirtualServerSubclientConfiguration::isCollectVssMetaDataSet(bool& flag, void* tran)
{
    return vsSubclientFlag(getSubclientId(), kCollectVssMetadata, flag, tran);
}

int VirtualServerSubclientConfiguration::isRetentionOverrideSet(bool& flag, void* tran)
{
    return vsSubclientFlag(getSubclientId(), kRetentionOverride, flag, tran);
}

int ClientProperties::isVirtualServerDiscoveredClient(bool& discovered, void* tran)
{
    // Client properties are read with no existence check; discovered changes only when the read
    // succeeds.
    bool value = false;
    const int rc = kmobj::getFlagProp(PropOwner::Client, m_clientId, kDiscoveredClient, value, tran);
    if (rc == 0)
        discovered = value;
    return rc;
}

int ClientProperties::getVSADiscoveredSubclientId(unsigned long& subclientId, void* tran)
{
    // Read as a long long and narrowed to unsigned long; subclientId is left untouched when the
    // read fails.
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Client, m_clientId, kDiscoveredSubclient, value, tran);
    if (rc == 0)
        subclientId = static_cast<unsigned long>(value);
    return rc;
}
