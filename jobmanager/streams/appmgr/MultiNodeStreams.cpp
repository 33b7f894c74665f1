// The per-node streams of agents spread over several machines, as their
// configuration gives them: the clients of a Documentum subclient, the
// member servers of an Exchange DAG, the nodes of an Oracle RAC instance.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "objmodel/Adapters.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/DocumentumSubclient.h"
#include "objmodel/KMClient.h"
#include "objmodel/KMDate.h"
#include "objmodel/OracleRACDBProperty.h"
#include "objmodel/SubclientTypes.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// The zorbit id with which every ApplicationId here is built. The stream rows are written under
// the default zorbit id instead.
constexpr unsigned long long kJobTablesLocalZorbit = 2;
constexpr unsigned int kDAGMemberType = 125;
const char* const kClientStreamsError = "Error. Failed to get client streams info from AppManager for Documentum";

// The subclient the job's configuration names; false when it cannot be loaded.
bool loadSubclient(ApplicationId& app)
{
    // Only checks that the subclient loads; each caller then builds its own typed subclient object
    // from the same id.
    return app.getApplicationId(nullptr) == 0 && app.getSubclient(nullptr) != nullptr;
}

}  // namespace

// Writes one stream row per Documentum client through addOracleRACStreamInfo, with the client id
// in the node position and its configured count as the streams.
bool JMAppMgr::initDocumentumStreamsTbl(KMDocumentumBkpPhases, unsigned long subclientId, unsigned long instanceId,
                                        long long jobId, DBtran* tran)
{
    const char* const tag = "initDocumentumStreamsTbl";
    ApplicationId app(kJobTablesLocalZorbit, subclientId);
    if (!loadSubclient(app))
        return false;
    DocumentumSubclient subclient(subclientId);
    std::vector<unsigned long> clients;
    std::vector<int> streams;
    if (subclient.getStreams(clients, streams, tran) != 0) {
        m_event.Error(tag, kClientStreamsError);
        return false;
    }
    KMManageDBForJM db;
    const unsigned long zorbitId = static_cast<unsigned long>(KMManageDBForJM::getDefaultZorbitID());
    // Clients and counts are paired by position, and the loop stops at the shorter list. The first
    // failing write returns false, and rows written before it are not removed here.
    for (size_t i = 0; i < clients.size() && i < streams.size(); ++i) {
        if (!db.addOracleRACStreamInfo(jobId, instanceId, clients[i], streams[i], 0, tran, zorbitId)) {
            m_event.Error(tag, "Error. Failed to initialize stream info for Documentum");
            return false;
        }
    }
    return true;
}

bool JMAppMgr::getDocumentumStreams(KMDocumentumBkpPhases phase, unsigned long subclientId, int& streams,
                                    bool& thresholdSet, DBtran* tran)
{
    const char* const tag = "getDocumentumStreams";
    // Both outputs are reset first, so every false return leaves streams 0 and thresholdSet false.
    streams = 0;
    thresholdSet = false;
    ApplicationId app(kJobTablesLocalZorbit, subclientId);
    if (!loadSubclient(app))
        return false;
    DocumentumSubclient subclient(subclientId);
    // Phase 10 uses the minimum threshold when one is set. Otherwise it sums the per-client
    // counts, with each 0 taken as 1: counts {0,3,2} give 1+3+2 = 6. Phases 5 and 6 read the data
    // or the log stream count. Any other phase leaves streams at 0.
    switch (static_cast<int>(phase)) {
    case 10:
        if (subclient.getDataThresholdBool(thresholdSet, tran) != 0) {
            m_event.Error(tag, "Error. Failed to check if minimum threshold stream value is set for Documentum");
            return false;
        }
        if (thresholdSet) {
            if (subclient.getDataThreshold(streams, tran) != 0) {
                m_event.Error(tag, "Error. Failed to get minimum threshold stream value for Documentum");
                return false;
            }
        } else {
            std::vector<unsigned long> clients;
            std::vector<int> counts;
            if (subclient.getStreams(clients, counts, tran) != 0) {
                m_event.Error(tag, kClientStreamsError);
                return false;
            }
            for (int count : counts)
                streams += count == 0 ? 1 : count;
        }
        break;
    case 5:
        if (subclient.getDataBkpStream(streams, tran) != 0) {
            m_event.Error(tag, "Error. Failed to get data streams value for Documentum");
            return false;
        }
        break;
    case 6:
        if (subclient.getLogBkpStream(streams, tran) != 0) {
            m_event.Error(tag, "Error. Failed to get log streams value for Documentum");
            return false;
        }
        break;
    default:
        break;
    }
    // A 0 from any path becomes one stream, including an unknown phase, a threshold of 0 or an
    // empty client list.
    if (streams == 0)
        streams = 1;
    return true;
}

// Gives each qualifying DAG member server one stream row under its own client id, all under this
// job and instance.
bool JMAppMgr::initStreamsForExchangeDAG(unsigned long subclientId, unsigned long instanceId, long long jobId,
                                         DBtran* tran)
{
    const char* const tag = "initStreamsForExchangeDAG";
    ApplicationId app(kJobTablesLocalZorbit, subclientId);
    if (!loadSubclient(app))
        return false;
    KMClient* client = app.getClient(nullptr);
    unsigned long clientId = 0;
    PropertiesList list;
    std::unique_ptr<ClientProperties> properties;
    // The properties object is built only when the job's client and its id are found. Either one
    // missing ends in the same error as a failed property read.
    if (client && client->getClientId(clientId, nullptr) == 0)
        properties = std::make_unique<ClientProperties>(clientId);
    if (!properties || properties->getProperties(list, nullptr) != 0) {
        m_event.Error(tag, "Client Properties lookup failed.");
        return false;
    }
    std::vector<std::string> members;
    // Keeps, by name, only entries of the member type that cast to DAGMemberServerProperty and are
    // both selected for the DAG client and have the Exchange database component installed.
    for (const ApplProperty* property : list) {
        if (property->getType() != kDAGMemberType)
            continue;
        const auto* member = dynamic_cast<const DAGMemberServerProperty*>(property);
        if (member && member->isSelectedForDAGClient() && member->isExchDBOvuInstalled())
            members.push_back(member->getName());
    }
    KMManageDBForJM db;
    const unsigned long zorbitId = static_cast<unsigned long>(KMManageDBForJM::getDefaultZorbitID());
    for (const std::string& name : members) {
        // A member whose client cannot be found gets no row under another's id.
        unsigned long memberId = 0;
        // Each member is found by its name. A lookup failure stops the loop with the same error as
        // a failed write, and rows written for earlier members are not removed here.
        const bool found = KMClient(name, true, 0).getClientId(memberId, nullptr) == 0;
        if (!found || !db.addOracleRACStreamInfo(jobId, instanceId, memberId, 1, 0, tran, zorbitId)) {
            m_event.Error(tag, "Error. Failed to initialize stream info for Exchange 14 DAG");
            return false;
        }
    }
    return true;
}

// Finds the node's key in the RAC instance list. It then looks for a RAC streams property with the
// data or log name, according to forData, whose key list holds that key, and returns the per-node
// count at the same position.
int JMAppMgr::getOracleRACBackupStreams(int racInstanceId, unsigned long subclientId, int nodeId, bool forData,
                                        const long long& refTime)
{
    std::list<OracleRacInstanceInfo> nodes;
    (void)OracleRacInstance().getRacInstanceList(static_cast<unsigned long>(racInstanceId), nodes, nullptr);
    // If the node is not listed or the list read fails, the key stays 0, and 0 is then matched
    // against the property keys.
    unsigned long long nodeKey = 0;
    for (const OracleRacInstanceInfo& node : nodes) {
        if (node.nodeId == static_cast<unsigned long long>(static_cast<long long>(nodeId))) {
            nodeKey = node.nodeKey;
            break;
        }
    }

    OracleBackpack backpack(subclientId);
    // A zero refTime leaves the backpack's reference time unset before its properties are read.
    if (refTime != 0)
        backpack.setRefTime(KMDate(refTime));
    PropertiesList list;
    (void)backpack.getProperties(list, nullptr);
    const char* const name = forData ? KM_ORACLE_RAC_DATA_PROPERTIES : KM_ORACLE_RAC_LOG_PROPERTIES;
    unsigned long long streams = 0;
    for (const ApplProperty* property : list) {
        if (property->getType() != KM_ORACLE_RAC_STREAMS_PROPERTY_TYPE || property->getName() != name)
            continue;
        const auto* counts = dynamic_cast<const OracleRACDBProperty*>(property);
        std::vector<unsigned long long> keys, perNode, third;
        if (!counts || counts->GetValue(keys, perNode, third) != 0)
            continue;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == nodeKey) {
                if (i < perNode.size())
                    streams = perNode[i];
                break;
            }
        }
        // A property without the key, or one whose matched count is 0, lets the search go on to
        // the next matching property.
        if (streams != 0)
            break;
    }
    const int count = static_cast<int>(streams);
    // Any result below 1 gives one stream; for example, no match leaves streams at 0, which
    // returns 1.
    return count < 1 ? 1 : count;
}
