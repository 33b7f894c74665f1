// Body of AppGetExchangeMemberClients (@request): the member clients of a
// Singlex Exchange job. The request is an App::GetExchangeMemberClientsReq:
// (1, 1) the job id, (2, 2) the zorbit the job belongs to (0: the local one,
// 2). The job's subclient is its live backup row's application, else its
// completed backup row's; its members are its rows of
// APP_ExchangeMemberClient, in the order they were added. One row, outXML:
// an App::MemberServers whose list (1, 1) holds one App::MemberServer per
// member, its (1, 1) a KmEntities::GenericEntity of type 7 with (5, 11) the
// subclient and (17, 47) the member's client id; without the list when the
// job is unknown or its subclient has no member. A request that cannot be
// read fails with DB_BAD_INPUT.
// JMAppMgr::getExchangeSinglexMemberServers relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace app_get_exchange_member_clients {

constexpr long long kLocalZorbit = 2;
constexpr long long kSubclientEntity = 7;

int exchangeMemberClients(kmdb::NativeCall& call)
{
    App::GetExchangeMemberClientsReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return DB_BAD_INPUT;
    const long long zorbit = request.getint64(2) != 0 ? request.getint64(2) : kLocalZorbit;
    const std::vector<std::pair<std::string, kmdb::SqlLiteral>> job = {
        {"@jobId", kmnative::integer(request.getint64(1))}, {"@zorbitId", kmnative::integer(zorbit)}};

    std::vector<kmdb::LiteralRow> rows;
    int rc = call.query("SELECT applicationId FROM JMBkpJobInfo WITH (NOLOCK) WHERE jobId = @jobId AND zorbitId = "
                        "@zorbitId UNION ALL SELECT appId FROM JMBkpStats WITH (NOLOCK) WHERE jobId = @jobId AND "
                        "zorbitId = @zorbitId",
                        job, &rows);
    if (rc != DB_OK)
        return rc;
    std::vector<WXMessageBase> members;
    if (!rows.empty() && !rows[0].empty()) {
        const kmdb::SqlLiteral subclient = kmnative::integer(rows[0][0].i);
        std::vector<kmdb::LiteralRow> clients;
        rc = call.query("SELECT clientId FROM APP_ExchangeMemberClient WITH (NOLOCK) WHERE subclientId = "
                        "@subclientId ORDER BY id",
                        {{"@subclientId", subclient}}, &clients);
        if (rc != DB_OK)
            return rc;
        for (const kmdb::LiteralRow& row : clients) {
            KmEntities::GenericEntity entity;
            entity.setint64(0, 0, kSubclientEntity);
            entity.setint64(5, 11, subclient.i);
            entity.setint64(17, 47, row.empty() ? 0 : row[0].i);
            App::MemberServer member;
            member.setObjectAccessor(1, 1, entity);
            members.push_back(member);
        }
    }
    App::MemberServers answer;
    if (!members.empty())
        answer.setlistobject(1, 1, members);
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace app_get_exchange_member_clients
}  // namespace

bool kmdb_native_AppGetExchangeMemberClients = kmdb::registerNativeProcedure(
    "AppGetExchangeMemberClients", "@request", app_get_exchange_member_clients::exchangeMemberClients, false);
