// Body of GetClientsForPackage (@request): answers TMMsg::GetClientsForPackage
// for the package its field (3, 3) names (field (0, 0) of that object) with
// field (2, 2), the clients that have a row for the package in
// APP_ClientPackage (KmEntities::ClientEntity, field (0, 0) the client id, by
// id); without field (2, 2) when the package has none. A request that cannot
// be read fails the call with DB_BAD_INPUT. JMAppMgr::getClientsForPackage
// relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

namespace {

int clientsForPackage(kmdb::NativeCall& call)
{
    TMMsg::GetClientsForPackage request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return DB_BAD_INPUT;
    const WXMessageBase* package = request.findMessage(3);
    const long long packageId = package != nullptr ? package->getint64(0) : 0;

    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT clientId FROM APP_ClientPackage WITH (NOLOCK) WHERE packageId = @packageId "
                              "ORDER BY clientId",
                              {{"@packageId", kmnative::integer(packageId)}}, &rows);
    if (rc != DB_OK)
        return rc;
    TMMsg::GetClientsForPackage answer;
    std::vector<WXMessageBase> clients;
    for (const kmdb::LiteralRow& row : rows) {
        KmEntities::ClientEntity client;
        client.setint64(0, 0, row.empty() ? 0 : row[0].i);
        clients.push_back(client);
    }
    if (!clients.empty())
        answer.setlistobject(2, 2, clients);
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_GetClientsForPackage =
    kmdb::registerNativeProcedure("GetClientsForPackage", "@request", clientsForPackage, false);
