// Body of AppGetVSMemberServers (@request): the member servers (proxies) of a
// virtual-server subclient or instance. The request is an
// App::GetVSMemberServersRequest: its entity (1, 1) names a subclient
// (type 7, (5, 11)) or an instance (type 5, (11, 29)); (3, 3) the job, (6, 6)
// the lowest service pack wanted (unset: any). For a subclient the members
// are the job's rows of JMVSMemberServer, else the subclient's rows of
// APP_VSMemberServer, else those of its instance; for an instance, the
// instance's. The first level that has any is taken whole, then its members
// below the service pack are dropped: a member's number is the leading
// digits of its client's current "Service Pack" property (none, or no digit
// first: 0). One row: an App::GetVSMemberServersResponse whose (2, 2) is an
// App::MemberServers listing (1, 1) one App::MemberServer per member, in
// the order they were added, its (1, 1) a KmEntities::GenericEntity with
// (17, 47) the client id (left out when none is left); (3, 3) the level
// taken, 7 or 5 (left out for the job's own). A request that cannot be read,
// or of another entity type, fails with DB_BAD_INPUT.
// JMAppMgr::getVSMemberServers and the physical-node resolvers rely on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long long kInstanceEntity = 5;
constexpr long long kMemberSubclientEntity = 7;

using Args = std::vector<std::pair<std::string, kmdb::SqlLiteral>>;

struct Member {
    long long clientId;
    long long servicePack;
};

long long servicePackNumber(const kmdb::SqlLiteral& value)
{
    if (value.kind != kmdb::SqlLiteral::Text || value.text.empty() ||
        !std::isdigit(static_cast<unsigned char>(value.text[0])))
        return 0;
    return std::strtoll(value.text.c_str(), nullptr, 10);
}

// The members of one level (rows m of the table that meet the condition),
// with their service packs. 0 or the code.
int members(kmdb::NativeCall& call, const std::string& table, const std::string& condition, const Args& args,
            std::vector<Member>& out)
{
    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT m.clientId, p.attrVal FROM " + table +
                                  " m WITH (NOLOCK) LEFT JOIN APP_ClientProp p WITH (NOLOCK) ON p.componentNameId = "
                                  "m.clientId AND p.attrName = 'Service Pack' AND p.modified = 0 WHERE " +
                                  condition + " ORDER BY m.id",
                              args, &rows);
    if (rc != DB_OK)
        return rc;
    for (const kmdb::LiteralRow& row : rows)
        if (row.size() == 2)
            out.push_back({row[0].i, servicePackNumber(row[1])});
    return DB_OK;
}

int levelMembers(kmdb::NativeCall& call, long long entityType, long long entityId, std::vector<Member>& out)
{
    return members(call, "APP_VSMemberServer", "m.entityType = @type AND m.entityId = @id",
                   {{"@type", kmnative::integer(entityType)}, {"@id", kmnative::integer(entityId)}}, out);
}

int vsMemberServers(kmdb::NativeCall& call)
{
    App::GetVSMemberServersRequest request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return DB_BAD_INPUT;
    const WXMessageBase* entity = request.findMessage(1);
    const long long type = entity ? entity->getint64(0) : 0;
    if (type != kMemberSubclientEntity && type != kInstanceEntity)
        return DB_BAD_INPUT;

    App::GetVSMemberServersResponse answer;
    std::vector<Member> found;
    int rc = DB_OK;
    if (type == kInstanceEntity) {
        rc = levelMembers(call, kInstanceEntity, entity->getint64(11), found);
        if (rc == DB_OK && !found.empty())
            answer.setint64(3, 3, kInstanceEntity);
    } else {
        const long long subclient = entity->getint64(5);
        rc = members(call, "JMVSMemberServer", "m.jobId = @jobId",
                     {{"@jobId", kmnative::integer(request.getint64(3))}}, found);
        if (rc == DB_OK && found.empty()) {
            rc = levelMembers(call, kMemberSubclientEntity, subclient, found);
            if (rc == DB_OK && !found.empty())
                answer.setint64(3, 3, kMemberSubclientEntity);
        }
        if (rc == DB_OK && found.empty()) {
            std::vector<kmdb::LiteralRow> rows;
            rc = call.query("SELECT instance FROM APP_Application WITH (NOLOCK) WHERE id = @id",
                            {{"@id", kmnative::integer(subclient)}}, &rows);
            if (rc == DB_OK && !rows.empty() && !rows[0].empty() && rows[0][0].i != 0) {
                rc = levelMembers(call, kInstanceEntity, rows[0][0].i, found);
                if (rc == DB_OK && !found.empty())
                    answer.setint64(3, 3, kInstanceEntity);
            }
        }
    }
    if (rc != DB_OK)
        return rc;

    const long long lowest = request.isSet(6) ? request.getint64(6) : 0;
    std::vector<WXMessageBase> listed;
    for (const Member& m : found) {
        if (m.servicePack < lowest)
            continue;
        KmEntities::GenericEntity client;
        client.setint64(17, 47, m.clientId);
        App::MemberServer member;
        member.setObjectAccessor(1, 1, client);
        listed.push_back(member);
    }
    if (!listed.empty()) {
        App::MemberServers servers;
        servers.setlistobject(1, 1, listed);
        answer.setObjectAccessor(2, 2, servers);
    }
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_AppGetVSMemberServers =
    kmdb::registerNativeProcedure("AppGetVSMemberServers", "@request", vsMemberServers, false);
