// A job that waits for an offline client.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"
#include "objmodel/ClientProperties.h"

bool KMManageDBForJM::addOfflineClientDependency(long long jobId, unsigned long clientId, int offline,
                                                 bool powerRequestPending)
{
    // Registers the wait on the client coming online. Neither this call's result nor the readiness
    // update's result is checked, so the method returns true whatever they do.
    JMJobDependency().addClientDependency(jobId, clientId, JMDEP_CLIENT_ONLINE, nullptr, nullptr);
    updateClientReadinessTable(jobId, static_cast<int>(clientId), offline);
    // A failed update of the power-request-pending property is only logged and does not change the
    // result.
    if (powerRequestPending && ClientProperties(clientId).setIsPowerRequestPending(1, nullptr) != 0)
        m_event.DebugJob(kDbTag, jobId, "Failed to update power on pending property for clientID [%lu]", clientId);
    return true;
}
