// Whether a power-on request is pending for a client, kept as a client property.
#include "objmodel/ClientProperties.h"

#include "objmodel/ConfigProps.h"

int ClientProperties::setIsPowerRequestPending(int pending, void* tran)
{
    return kmobj::setProp(kmobj::PropOwner::Client, m_clientId, "Power Request Pending",
                          static_cast<long long>(pending), tran);
}
