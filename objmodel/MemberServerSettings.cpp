// Which machines run an agent's jobs, as the configuration records them: the
// SRM proxy, the member servers of cloud and SharePoint pseudo-clients, the
// access node of a distributed system, and the clients a subclient's content
// or archiving lives on.
#include "objmodel/Adapters.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMApplication.h"
#include "objmodel/MemberServerPropNames.h"
#include "objmodel/PropertyLists.h"
#include "objmodel/SubclientTypes.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>

using kmobj::PropOwner;
namespace msprop = kmobj::msprop;

namespace {

// The ids of a comma-separated list, blanks around them allowed; an empty
// entry is skipped. KM_PROP_BAD_VALUE for an entry that is not a number.
int parseIds(const std::string& text, std::vector<unsigned long>& ids)
{
    // The ids are gathered in out and appended to ids only at the end, so an entry that is not a
    // number leaves ids untouched.
    std::vector<unsigned long> out;
    size_t start = 0;
    // The loop runs while start <= size so the entry after the last comma is read too. Example:
    // "3, 5,,7" gives 3, 5, 7. "" gives one empty entry and no ids. "3,x" gives KM_PROP_BAD_VALUE.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        // An entry of only blanks or tabs becomes empty and is skipped, like ",,".
        item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
        if (!item.empty()) {
            errno = 0;
            char* stop = nullptr;
            const long long id = std::strtoll(item.c_str(), &stop, 10);
            // errno catches values out of range, the stop test rejects trailing text such as
            // "12a", and negative numbers are refused.
            if (errno != 0 || (stop && *stop != '\0') || id < 0)
                return KM_PROP_BAD_VALUE;
            out.push_back(static_cast<unsigned long>(id));
        }
        start = end + 1;
    }
    ids.insert(ids.end(), out.begin(), out.end());
    return 0;
}

int agentText(unsigned long clientId, unsigned long appType, const char* name, std::string& value, void* tran)
{
    // Reads the text property of the client's agent of that type and returns the code of
    // getAgentProp unchanged.
    return kmobj::getAgentProp(clientId, appType, name, value, nullptr, tran);
}

int memberServerNumber(unsigned long subclientId, const char* name, unsigned long& value, void* tran)
{
    // value is set only when the subclient property was read, so on any code, including
    // KM_PROP_NOT_FOUND, it is unchanged.
    long long number = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, subclientId, name, number, tran);
    if (rc == 0)
        value = static_cast<unsigned long>(number);
    return rc;
}

}  // namespace

// ---- agent types ----

int ApplicationTypeSRM::getProxyClientId(unsigned long& proxyClientId, void* tran)
{
    long long id = 0;
    // proxyClientId is set only on 0. A missing property is returned as its code, not as 0.
    const int rc = kmobj::getAgentNumber(getClientId(), getAppTypeId(), msprop::kSRMProxyClientId, id, tran);
    if (rc == 0)
        proxyClientId = static_cast<unsigned long>(id);
    return rc;
}

int ApplicationTypeSRM::isSRMproxyAgent(bool& isProxy, KMAppType* appType, void* tran)
{
    bool proxy = false;
    // Any non-zero code of the flag read is returned with isProxy unchanged.
    int rc = kmobj::getAgentFlag(getClientId(), getAppTypeId(), msprop::kSRMProxyAgent, proxy, tran);
    if (rc != 0)
        return rc;
    isProxy = proxy;
    // The proxy's type is read only for a proxy and only when the caller asks. A missing type
    // property leaves *appType unchanged and still answers 0. Another failure returns its code,
    // with isProxy already set.
    if (proxy && appType != nullptr) {
        long long type = 0;
        rc = kmobj::getAgentNumber(getClientId(), getAppTypeId(), msprop::kSRMProxyAgentType, type, tran);
        if (rc == 0)
            *appType = static_cast<KMAppType>(type);
        else if (rc != KM_PROP_NOT_FOUND)
            return rc;
    }
    return 0;
}

int ApplicationTypeAzureActiveDirectory::getMemberServers(std::string& xml, void* tran)
{
    std::string text;
    // A missing property, or a list entry that is not a number, is returned as the code with xml
    // unchanged.
    int rc = agentText(getClientId(), getAppTypeId(), msprop::kMemberServers, text, tran);
    std::vector<unsigned long> ids;
    if (rc == 0)
        rc = parseIds(text, ids);
    if (rc != 0)
        return rc;
    std::vector<WXMessageBase> members;
    // Each id, in list order, becomes one MemberServer holding a client entity with that id. An
    // empty list still serializes an empty MemberServers.
    for (unsigned long id : ids) {
        KmEntities::GenericEntity client;
        client.setint64(17, 47, static_cast<long long>(id));
        App::MemberServer member;
        member.setObjectAccessor(1, 1, client);
        members.push_back(member);
    }
    App::MemberServers servers;
    servers.setlistobject(1, 1, members);
    xml = servers.serialize();
    return 0;
}

int ApplicationTypeDistributedSystem::getAccessNode(std::string& xml, void* tran)
{
    std::string text;
    const int rc = agentText(getClientId(), getAppTypeId(), msprop::kAccessNode, text, tran);
    if (rc != 0)
        return rc;
    KmEntities::ClientEntity node;
    // An empty property gives a client entity with no id. Otherwise the text must hold exactly one
    // id. "12" is accepted, while "12,13" and "x" both give KM_PROP_BAD_VALUE.
    if (!text.empty()) {
        std::vector<unsigned long> ids;
        if (parseIds(text, ids) != 0 || ids.size() != 1)
            return KM_PROP_BAD_VALUE;
        node.setint64(0, 0, static_cast<long long>(ids.front()));
    }
    xml = node.serialize();
    return 0;
}

// ---- instances and clients ----

int CloudAppsInstance::getMemberServers(std::list<unsigned long>& clientIds, void* tran)
{
    std::string name;
    // The instance name read serves as an existence check. A missing instance answers
    // KM_PROP_NOT_FOUND, while an instance with no member-server property answers 0 and adds
    // nothing.
    int rc = getInstanceName(name, tran);
    if (rc != 0)
        return rc == DB_NO_DATA ? KM_PROP_NOT_FOUND : rc;
    std::string text;
    rc = kmobj::getProp(PropOwner::Instance, getInstanceId(), msprop::kMemberServers, text, tran);
    if (rc == KM_PROP_NOT_FOUND)
        return 0;
    std::vector<unsigned long> ids;
    if (rc == 0)
        rc = parseIds(text, ids);
    // The ids are appended, so entries already in clientIds are kept.
    if (rc == 0)
        clientIds.insert(clientIds.end(), ids.begin(), ids.end());
    return rc;
}

int OneDriveInstance::getMemberServers(std::list<unsigned long>& clientIds, void* tran, int flag)
{
    (void)flag;
    // flag is ignored; the cloud-apps lookup does all the work.
    return CloudAppsInstance::getMemberServers(clientIds, tran);
}

int SharePointWebSitePlanPolicyAssociation::GetO365SharePointMemberServers(
    unsigned long pseudoClientId, std::vector<KmEntities::ClientEntity>& members, std::string& error, int flag)
{
    (void)flag;
    // m_error and error are written only on failure paths, so a success leaves error as the caller
    // passed it.
    m_error.clear();
    std::string text;
    int rc = kmobj::getProp(PropOwner::Client, pseudoClientId, msprop::kO365SharePointMemberServers, text, nullptr);
    std::vector<unsigned long> ids;
    if (rc == 0)
        rc = parseIds(text, ids);
    if (rc != 0) {
        // The message separates a property that was never recorded from one that could not be read
        // or holds an entry that is not a number.
        m_error = rc == KM_PROP_NOT_FOUND ? "No member servers are recorded for the pseudo-client"
                                          : "The member servers of the pseudo-client cannot be read";
        error = m_error;
        return rc;
    }
    std::vector<KmEntities::ClientEntity> found;
    for (unsigned long id : ids) {
        KmEntities::ClientEntity member;
        member.setint64(0, 0, static_cast<long long>(id));
        APP_Client client(nullptr);
        // Each member's row is read for its name. A member whose client row is gone is still
        // listed, with an empty name. Any other database code stops the call.
        client.setWhere("id = %d", static_cast<int>(id));
        rc = kmobj::readOneRow(client);
        if (rc != 0 && rc != DB_NO_DATA) {
            error = m_error = DBtable::getErrorStr(rc);
            return rc;
        }
        member.setstring(1, 1, rc == 0 ? client.getDataPtr()->name : "");
        found.push_back(member);
    }
    // members is appended to only after every id was read, so a failure part-way through leaves it
    // unchanged.
    members.insert(members.end(), found.begin(), found.end());
    return 0;
}

int InstanceByName::getInstanceId(unsigned long clientId, unsigned long appType, const std::string& name,
                                  unsigned long* instanceId, void* tran)
{
    m_error.clear();
    APP_Application app(kmobj::asTran(tran));
    // The name is matched through APP_InstanceName. When several rows match, ordering by instance
    // with a top of 1 takes the lowest instance id.
    app.setWhere("clientId = %d AND appTypeId = %d AND instance IN (SELECT id FROM APP_InstanceName WHERE name = '%s')",
                 static_cast<int>(clientId), static_cast<int>(appType), kmdb::escapeSqlText(name).c_str());
    app.setOrderBy("instance");
    app.setTop(1);
    const int rc = kmobj::readOneRow(app);
    // The result has three kinds: 1 when found, with *instanceId set if asked for; 0 when no
    // instance has that name, which is not an error; otherwise the database code, with m_error
    // set.
    if (rc == DB_NO_DATA)
        return 0;
    if (rc != 0) {
        m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    if (instanceId != nullptr)
        *instanceId = static_cast<unsigned long>(app.getDataPtr()->instance);
    return 1;
}

int ClientApplicationList::getDefaultSubclient(unsigned long clientId, unsigned long appType,
                                               unsigned long& subclientId, void* tran)
{
    APP_Application app(kmobj::asTran(tran));
    // Takes the lowest-id application row of that client and type whose subclientStatus has bit 8
    // set. subclientId is unchanged on any non-zero code.
    app.setWhere("clientId = %d AND appTypeId = %d AND subclientStatus & 8 = 8", static_cast<int>(clientId),
                 static_cast<int>(appType));
    app.setOrderBy("id");
    app.setTop(1);
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        subclientId = static_cast<unsigned long>(app.getDataPtr()->id);
    return rc;
}

int ApplicationId::getDataArchiveGroup(unsigned long& policyId, void* tran) const
{
    // An ApplicationId that was never loaded answers 100 without touching the database.
    if (!m_loaded)
        return DB_NO_DATA;
    APP_Application app(kmobj::asTran(tran));
    app.setWhere("id = %d", static_cast<int>(m_appId));
    const int rc = kmobj::readOneRow(app);
    if (rc == 0)
        policyId = static_cast<unsigned long>(app.getDataPtr()->dataArchGrpID);
    return rc;
}

// ---- subclients ----

int OracleBackpack::getDBArchiveConfigOptionsXML(std::string& xml, void* tran)
{
    // The subclient is checked first. A missing subclient returns its code, while a missing
    // property answers 0 with xml cleared.
    int rc = kmobj::subclientExists(getSubclientId(), tran);
    if (rc != 0)
        return rc;
    std::string text;
    rc = kmobj::getProp(PropOwner::Subclient, getSubclientId(), msprop::kDBArchiveConfigOptions, text, tran);
    if (rc == KM_PROP_NOT_FOUND) {
        xml.clear();
        return 0;
    }
    if (rc == 0)
        xml = text;
    return rc;
}

int SubclientConf::getSharepointSqlClientId(unsigned long& clientId, void* tran)
{
    // Reads the numeric subclient property. clientId is unchanged on failure, including when the
    // property is absent.
    return memberServerNumber(getSubclientId(), msprop::kSharePointSqlClientId, clientId, tran);
}

int SubclientConf::getSharepointContentDBServerName(std::string& name, void* tran)
{
    return kmobj::getProp(PropOwner::Subclient, getSubclientId(), msprop::kSharePointContentDBServerName, name, tran);
}

int SubclientConf::getSharepointRBSClientId(unsigned long& clientId, void* tran)
{
    // Reads the numeric subclient property. clientId is unchanged on failure, including when the
    // property is absent.
    return memberServerNumber(getSubclientId(), msprop::kSharePointRBSClientId, clientId, tran);
}
