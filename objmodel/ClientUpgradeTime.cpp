// When a client was last upgraded, as its install records it in the client's
// properties.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "platform/settings/KMGlobalParam.h"

int ClientProperties::getClientUpgradeTime(unsigned long long& time, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(kmobj::PropOwner::Client, m_clientId, kmobj::prop::kClientUpgradeTime, value, tran);
    if (rc != 0)
        return rc;
    if (value < 0)
        return KM_PROP_BAD_VALUE;
    time = static_cast<unsigned long long>(value);
    return 0;
}
