// The proxy client of a virtual-server subclient, as it stood at the
// subclient's reference time.
#include "objmodel/SubclientTypes.h"

#include "objmodel/AgentPropNames.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/PropertyLists.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

int VirtualServerSubclientConfiguration::getPRoxyClient(unsigned long& clientId)
{
    clientId = 0;
    int rc = kmobj::subclientExists(getSubclientId(), nullptr);
    if (rc != 0)
        return rc;
    std::vector<kmobj::PropRow> rows;
    rc = kmobj::getPropRows(kmobj::PropOwner::Subclient, getSubclientId(), kmobj::agentprop::kVirtualServerProxyClient, rows,
                            getRefTime(), nullptr);
    if (rc != 0 || rows.empty())
        return rc;
    // The newest row current at that time.
    errno = 0;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(rows.back().value.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0')
        clientId = static_cast<unsigned long>(id);
    return 0;
}
