// The member servers (proxies) of virtual-server subclients, through the
// procedure AppGetVSMemberServers, and their service packs, through
// AppGetVSAProxiesVersionInfo.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/AppGetVSAProxiesVersionInfo.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/msg/Messages.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kMembersTag = "getVSMemberServers";
// Written as the request entity's type and also compared with field 3 of the answer, where a match
// only picks which log line is written.
constexpr long long kSubclientEntity = 7;
// Compared with field 3 of the answer next to kSubclientEntity; any value besides these two logs
// nothing.
constexpr long long kInstanceEntityType = 5;
// Job option whose value, when nonzero, becomes the first member and is skipped when the answer
// lists it again.
constexpr unsigned long kRecordedMemberOption = 39;
// The minimum service pack that doesVSAClientHave2_1SupportedProxy puts in the request.
constexpr int kSupportedServicePack = 20;

// The text's leading digits when it starts with one, else 0; beyond the
// 32-bit range, the largest value.
int servicePackNumber(const char* text)
{
    // text must not be null. A first character that is not a digit gives 0, so "", " 20" and "-5"
    // all give 0; for "20a" strtoll stops at the letter and gives 20.
    if (!std::isdigit(static_cast<unsigned char>(text[0])))
        return 0;
    const long long number = std::strtoll(text, nullptr, 10);
    // strtoll saturates at LLONG_MAX on overflow and the clamp then limits the value, so
    // "5000000000" gives 2147483647.
    return number > INT_MAX ? INT_MAX : static_cast<int>(number);
}

}  // namespace

// Appends to members without clearing it: with recordedFirst, the job's recorded member first,
// then every member id the procedure returned except that one. False when the request, the
// procedure or the answer fails, which leaves members as it was, or when members ends up empty.
bool JMAppMgr::getVSMemberServers(long long jobId, const KMApplication& app, KMAppType, std::vector<unsigned long>& members,
                                  bool recordedFirst, int minServicePack)
{
    App::GetVSMemberServersRequest request;
    KmEntities::GenericEntity entity;
    entity.setint64(0, 0, kSubclientEntity);
    entity.setint64(5, 11, app.getSubclientID());
    request.setObjectAccessor(1, 1, entity);
    request.setint64(2, 2, 1);
    // Only a positive minimum goes into the request; 0 or less leaves field 6 unset.
    if (minServicePack > 0)
        request.setint64(6, 6, minServicePack);
    request.setint64(3, 3, jobId);
    std::string requestXml;
    if (request.serialize(requestXml, false) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to serialize App::GetVSMemberServersRequest.");
        return false;
    }
    m_event.DebugLvl(8, kMembersTag, "Input to GetVSMemberServersProc:[%s]", requestXml.c_str());

    AppGetVSMemberServersSproc proc(kMembersTag, nullptr);
    proc.getCursor()->setValues(requestXml);
    std::string answerXml, error;
    // A nonzero rc fails the call, and error then holds the text for the log.
    const int rc = proc.getXMLFromCursor(answerXml, &error, false, true);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to execute procedure AppGetVSMemberServers. ErrorCode [%d]. ErrorString[%s].",
                         rc, error.c_str());
        return false;
    }
    m_event.DebugLvl(10, kMembersTag, "Output of GetVSMemberServersProc:[%s]", answerXml.c_str());
    App::GetVSMemberServersResponse answer;
    if (answer.unserialize(answerXml) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize App::GetVSMemberServersResponse.");
        return false;
    }

    // 0 stands for no recorded member; because the loop below compares each id with it, an answer
    // id of 0 is then skipped too.
    unsigned long recorded = 0;
    if (recordedFirst) {
        KMManageDBForJM db;
        unsigned long value = 0;
        // A failed lookup or a zero value is only logged, and the call carries on with the
        // answer's list alone.
        if (db.getJobOptions(getDefaultZorbitID(), jobId, kRecordedMemberOption, &value, nullptr, nullptr) &&
            value != 0) {
            recorded = value;
            members.push_back(recorded);
        } else {
            m_event.DebugJob(5, kAppMgrTag, jobId, "Error : The member server recorded for the job was not found.");
        }
    }
    // Each level is tested with isSet before it is read, so a missing list, or a member without
    // field 1 or 17, contributes nothing instead of failing.
    const WXMessageBase* servers = answer.isSet(2) ? answer.findMessage(2) : nullptr;
    if (servers != nullptr && servers->isSet(1)) {
        for (const WXMessageBase& member : servers->getlistobject(1, 1)) {
            const WXMessageBase* client = member.isSet(1) ? member.findMessage(1) : nullptr;
            if (client == nullptr || !client->isSet(17))
                continue;
            const unsigned long id = widened(client->getint64(17));
            // Only the recorded id is filtered out; an id the answer lists twice is appended
            // twice.
            if (id != recorded)
                members.push_back(id);
        }
    }
    // Tests the whole vector, so entries the caller passed in also count as a result.
    if (members.empty()) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get member servers as proc AppGetVSMemberServers returned empty result.");
        return false;
    }
    // Field 3 only picks a log line; the call succeeds whatever it holds.
    const long long level = answer.getint64(3);
    if (level == kSubclientEntity)
        m_event.DebugJob(2, kAppMgrTag, jobId,
                         "No member servers configured at job level. Using from subclient level.");
    else if (level == kInstanceEntityType)
        m_event.DebugJob(2, kAppMgrTag, jobId, "No member servers configured in subclient. Using from instance level.");
    return true;
}

// True only when getVSMemberServers succeeds with service pack 20 in the request and no recorded
// member, so the list is the procedure's answer alone.
bool JMAppMgr::doesVSAClientHave2_1SupportedProxy(long long jobId, const KMApplication& app)
{
    std::vector<unsigned long> members;
    if (!getVSMemberServers(jobId, app, app.getAppType(), members, false, kSupportedServicePack) || members.empty())
        return false;
    m_event.DebugJob(kAppMgrTag, jobId, "Found proxy clients on VSA subclient [%d] with SP20 or higher service packs.",
                     app.getSubclientID());
    return true;
}

// Appends one pair of proxy client id and service-pack number for each row with non-empty
// service-pack text. True only when the rows ran out normally with DB_NO_DATA; after a failure,
// proxies may already hold the rows read before it.
bool JMAppMgr::getVSAProxyInfo(long long jobId, const KMApplication& app, std::vector<IdIdItem>& proxies,
                               DBtran* tran)
{
    m_event.DebugJob(kAppMgrTag, jobId, "getVSAProxyInfo called with clientId [%d] for jobId[%lld]", app.getClientID(),
                     jobId);
    AppGetVSAProxiesVersionInfo proc(tran);
    proc.setIsolationType(4);
    proc.setValues(app.getClientID());
    const int rc = kmdb::forEachRow(proc, [&](const AppGetVSAProxiesVersionInfo_t& row) {
        m_event.DebugJob(5, kAppMgrTag, jobId, "getVSAProxyInfo got proxy clientId [%d] with service pack info [%s] for jobId[%lld]",
                         row.proxyClientId, row.servicepackinfo, jobId);
        // Rows without service-pack text are skipped, so those proxies never take part in the
        // comparisons of doesVSAClientHaveProxyWithDifferentSP.
        if (row.servicepackinfo[0] == '\0')
            return;
        IdIdItem item;
        item.first = row.proxyClientId;
        // Text that does not start with a digit gives 0, which counts as older than any positive
        // service pack.
        item.second = servicePackNumber(row.servicepackinfo);
        proxies.push_back(item);
    });
    // A partial list would let the version decisions pass on proxies never read.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to read the proxies of client [%d] from AppGetVSAProxiesVersionInfo. "
                         "ErrorCode [%d]. ErrorString[%s].",
                         app.getClientID(), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

// With older, true at the first proxy below servicePack; without it, true at the first proxy at or
// above it. For example, servicePack 20 with proxies at 18 and 22 gives true either way, found at
// 18 or at 22. False when the proxies cannot be read or none matches.
bool JMAppMgr::doesVSAClientHaveProxyWithDifferentSP(long long jobId, unsigned long long servicePack,
                                                     const KMApplication& app, bool older, DBtran* tran)
{
    std::vector<IdIdItem> proxies;
    if (!getVSAProxyInfo(jobId, app, proxies, tran))
        return false;
    for (const IdIdItem& proxy : proxies) {
        // servicePackNumber yields only 0 to INT_MAX, so the cast through unsigned int keeps the
        // value.
        const unsigned long long number = static_cast<unsigned int>(proxy.second);
        if (older && number < servicePack) {
            m_event.DebugJob(kAppMgrTag, jobId, "Found proxy client [%d] on VSA client [%d] with older version [%d] than [%lu] for jobId[%lld]",
                             proxy.first, app.getClientID(), proxy.second, static_cast<unsigned long>(servicePack),
                             jobId);
            return true;
        }
        if (!older && number >= servicePack) {
            m_event.DebugJob(kAppMgrTag, jobId, "Found proxy client [%d] on VSA client [%d] with latest version for jobId[%lld]",
                             proxy.first, app.getClientID(), jobId);
            return true;
        }
    }
    return false;
}
