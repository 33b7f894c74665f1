// Recording the client of the one virtual machine a job backs up alone.
#include "jobmanager/KMManageDBForJM.h"

#include "objmodel/ClientProperties.h"

#include <list>

namespace {

constexpr int kSelectiveVMItem = 81;

}  // namespace

bool KMManageDBForJM::setSelectiveVMClientId(long long jobId, unsigned long zorbitId, std::string vmIdentifier,
                                             DBtran* tran)
{
    ClientProperties anyClient(0);
    std::list<ClientWithProperty> clients;
    std::string error;
    const int byUuid =
        anyClient.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_INSTANCE_UUID, vmIdentifier, error, tran);
    if (byUuid != 0 || clients.empty())
        anyClient.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, vmIdentifier, error, tran);
    if (clients.empty())
        return false;
    // The first client listed, from the head of the list.
    const int clientId = static_cast<int>(clients.front().clientId);
    return insertOneRowInJMMiscTable(jobId, kSelectiveVMItem, 0, clientId, nullptr, tran, zorbitId) == 0;
}
