// The physical clients behind a multi-node database instance: DB2
// partitions, SAP HANA hosts, the proxy and replicas of an SQL Server
// availability group, and the proxies of an SQL Server agent that runs as a
// cloud database engine.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/InstanceTypes.h"
#include "platform/msg/Messages.h"
#include "platform/strings/KmString.h"
#include "platform/task/EvTask.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Job option number that lastUsedMemberFirst reads to find the member server used last.
constexpr unsigned long kLastUsedMemberOption = 39;
// Return codes of getSAPHANAPhysicalClients: 2 after a successful parse, and 1 when the instance
// read fails or gives an empty list.
constexpr int kNodesDone = 2;
constexpr int kNodesFailed = 1;
// Instance types that make getSQLVirtualServerMembersForRst look for a restore proxy; any other
// type leaves the member list untouched.
constexpr int kAwsDbEngine = 301;
constexpr int kAzureDbEngine = 401;

// The leading decimal number of the text (blanks, then an optional sign), as
// a 32-bit value; 0 when there is none.
int leadingNumber(const std::string& text)
{
    // strtoll skips leading blanks and stops at the first non-digit, so "12,x" gives 12 and "abc"
    // or "" gives 0; values beyond the int range are narrowed by the cast.
    return static_cast<int>(std::strtoll(text.c_str(), nullptr, 10));
}

// Job option 39, appended first when it is set; 0 when it is not.
unsigned long lastUsedMemberFirst(EvEvent& log, long long jobId, std::vector<unsigned long>& members)
{
    // Reads the option under the default zorbit id; a failed read and a stored 0 are treated the
    // same way.
    KMManageDBForJM db;
    unsigned long value = 0;
    if (db.getJobOptions(static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()), jobId, kLastUsedMemberOption,
                         &value, nullptr, nullptr) &&
        value != 0) {
        // The value is pushed before the caller appends any replicas or proxies, so it leads the
        // list the caller builds (first overall only if the vector came in empty); callers then
        // skip this id to avoid listing it twice.
        members.push_back(value);
        return value;
    }
    log.DebugJob(5, kAppMgrTag, jobId, "Could not get last used member server for SQL.");
    return 0;
}

}  // namespace

// Reads the partition count and the partition string, and stops on either failure; it returns 0 in
// every case, so the outcome shows only in what was appended to clientIds.
int JMAppMgr::getDB2DPFPhysicalClientId(long long jobId, unsigned long instanceId, std::vector<int>& clientIds)
{
    DB2Instance db2(instanceId);
    int count = 0;
    std::string partitions;
    if (db2.getNumberOfPartitionClients(count, nullptr) != 0 || db2.getPartitionClients(partitions, nullptr) != 0)
        return 0;
    m_event.DebugJob(5, kAppMgrTag, jobId, "getPartitionClients returned <%s>, number of partitions = %d",
                     partitions.c_str(), count);
    // Tokens are split on whitespace and each is "node,client"; for example "0,12 1,15" with count
    // 2 appends 12 and 15. The loop ends after count tokens, at the end of the text, or at the
    // first token without a comma, which drops all later tokens.
    std::istringstream tokens(partitions);
    std::string token;
    for (int i = 0; i < count && tokens >> token; ++i) {
        const size_t comma = token.find(',');
        if (comma == std::string::npos)
            break;
        const int node = leadingNumber(token.substr(0, comma));
        const int client = leadingNumber(token.substr(comma + 1));
        clientIds.push_back(client);
        m_event.DebugJob(5, kAppMgrTag, jobId, "clientid = %d, nodeid = %d", client, node);
    }
    return 0;
}

// The instance list is '+'-separated; for example "5+7+x" appends 5 and 7, and the piece "x"
// parses to 0 and is skipped.
int JMAppMgr::getSAPHANAPhysicalClients(long long jobId, unsigned long instanceId, std::vector<unsigned long>& clients)
{
    SAPHANAInstance hana(instanceId);
    std::string list;
    const int rc = hana.getDBInstances(list, nullptr);
    // An empty list counts as a failure, the same as a non-zero read code.
    if (rc != 0 || list.empty()) {
        m_event.Error("getSAPHANAPhysicalClients",
                      "Failed to get SAP HANA clients from instance[%ld], Error[%d], ClietnList[%s]",
                      static_cast<long>(instanceId), rc, list.c_str());
        return kNodesFailed;
    }
    size_t start = 0;
    while (true) {
        const size_t plus = list.find('+', start);
        // With no further '+', the length npos takes the rest of the string, so the last piece is
        // parsed before the loop breaks.
        const int id = leadingNumber(list.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        // Empty pieces (as in "5++7") and non-numeric pieces parse to 0 and are dropped.
        if (id != 0)
            clients.push_back(widened(id));
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    return kNodesDone;
}

bool JMAppMgr::getSQLAlwaysONProxy(long long jobId, const KMApplication& app, int& proxyClientId, DBtran* tran)
{
    // Reset first so the caller reads 0 whenever the proxy lookup fails.
    proxyClientId = 0;
    const int instanceId = app.getInstanceID();
    MSSQLAGInstance group(widened(instanceId));
    unsigned long proxy = 0;
    if (group.getProxyClientId(proxy, tran) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get SQL Always ON proxy for instance [%d].", instanceId);
        return false;
    }
    proxyClientId = static_cast<int>(proxy);
    return true;
}

// Reads the availability-replica XML of the group, parses it, then appends the client id of each
// replica; members is appended to, never cleared.
bool JMAppMgr::getSQLAlwaysOnMembers(long long jobId, unsigned long instanceId, std::vector<unsigned long>& members,
                                     bool lastUsedFirst)
{
    MSSQLAGInstance group(instanceId);
    std::string xml;
    if (group.getAvailabilityReplicas(xml, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get the availability replicas for instance [%lu].", instanceId);
        return false;
    }
    App::SQLAvailabilityReplicas replicas;
    if (replicas.unserialize(xml) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get the unserialize App::SQLAvailabilityReplicas for XML[%s].",
                         xml.c_str());
        return false;
    }
    const unsigned long lastUsed = lastUsedFirst ? lastUsedMemberFirst(m_event, jobId, members) : 0;
    // For each replica, message 7 holds the client, and its int64 at index 0 is the id; a missing
    // message yields 0, which is skipped.
    for (const WXMessageBase& replica : replicas.getlistobject(1, 1)) {
        // Read without a test: an unset client reads as 0.
        const WXMessageBase* client = replica.findMessage(7);
        const unsigned long id = widened(client != nullptr ? client->getint64(0) : 0);
        // Zero ids and the already-pushed last-used member are skipped, but duplicates among the
        // replicas themselves are kept.
        if (id != 0 && id != lastUsed)
            members.push_back(id);
    }
    // Also true when members held entries before the call, or only the last-used member was found.
    return !members.empty();
}

namespace {

// The cloud proxies of a client's SQL Server agent; failureLine names the
// client on a failed read.
bool sqlCloudProxies(EvEvent& log, long long jobId, unsigned long clientId, KMAppType appType,
                     std::vector<unsigned long>& members, bool lastUsedFirst, const char* failureLine)
{
    ApplicationTypeMSSQL sql(clientId, static_cast<unsigned long>(static_cast<int>(appType)));
    std::wstring wide;
    // The proxy list comes back as wide text and is narrowed before it is parsed as
    // App::MemberServers XML.
    if (sql.getCloudProxyServers(wide, nullptr) != 0) {
        log.DebugJob(kAppMgrTag, jobId, failureLine, clientId);
        return false;
    }
    const std::string xml = FXString::ToString(wide);
    App::MemberServers servers;
    if (servers.unserialize(xml) != WXMSG_OK) {
        log.DebugJob(kAppMgrTag, jobId, "Error : Failed to get the unserialize App::MemberServers for XML[%s].",
                     xml.c_str());
        return false;
    }
    const unsigned long lastUsed = lastUsedFirst ? lastUsedMemberFirst(log, jobId, members) : 0;
    // Each entry of list 1 carries a client message at 1, whose member 17 is the client id;
    // entries missing either part give 0 and are skipped.
    if (servers.isSet(1)) {
        for (const WXMessageBase& member : servers.getlistobject(1, 1)) {
            const WXMessageBase* client = member.isSet(1) ? member.findMessage(1) : nullptr;
            const unsigned long id = client != nullptr && client->isSet(17) ? widened(client->getint64(17)) : 0;
            if (id != 0 && id != lastUsed)
                members.push_back(id);
        }
    }
    return !members.empty();
}

}  // namespace

// Same lookup as getSQLVirtualServerMembersForMig; only the failure log line differs.
bool JMAppMgr::getSQLVirtualServerMembersForBkp(long long jobId, unsigned long clientId, KMAppType appType,
                                                std::vector<unsigned long>& members, bool lastUsedFirst)
{
    return sqlCloudProxies(m_event, jobId, clientId, appType, members, lastUsedFirst,
                           "Error : Failed to get the proxies for client [%lu].");
}

bool JMAppMgr::getSQLVirtualServerMembersForMig(long long jobId, unsigned long clientId, KMAppType appType,
                                                std::vector<unsigned long>& members, bool lastUsedFirst)
{
    return sqlCloudProxies(m_event, jobId, clientId, appType, members, lastUsedFirst,
                           "Error : Failed to get the availability replicas for client [%lu].");
}

bool JMAppMgr::getSQLVirtualServerMembersForRst(unsigned long firstInstanceId, unsigned long secondInstanceId,
                                                long long jobId, std::vector<unsigned long>& members)
{
    // The second instance's type is looked up (a failure logs its own line)
    // but takes no part in the answer.
    VirtualServerInstanceType secondType = static_cast<VirtualServerInstanceType>(0);
    getSqlInstanceType(jobId, secondInstanceId, secondType);
    VirtualServerInstanceType type = static_cast<VirtualServerInstanceType>(0);
    getSqlInstanceType(jobId, firstInstanceId, type);
    // Always returns true; only the two cloud database-engine types go on to read the task's proxy
    // option.
    if (type != kAwsDbEngine && type != kAzureDbEngine)
        return true;
    EvTask task(static_cast<unsigned long long>(jobId), 0, nullptr, false);
    int proxy = 0;
    // A failed option read is only logged; proxy stays 0, so nothing is appended.
    if (task.getOptionInt(PROXYCLIENT_CLIENT_ID, proxy, nullptr) != 0)
        m_event.DebugJob(2, kAppMgrTag, jobId, "Failed to get SQL server proxy client id from job options. jobId[%lld]",
                         jobId);
    // Only a positive proxy id is added, as the single member.
    if (proxy > 0) {
        m_event.DebugJob(5, kAppMgrTag, jobId, "Option PROXYCLIENT_CLIENT_ID [%d] for jobId[%lld]", proxy, jobId);
        members.push_back(widened(proxy));
    }
    return true;
}
