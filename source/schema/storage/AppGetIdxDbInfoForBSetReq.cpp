// Body of AppGetIdxDbInfoForBSetReq (@request): answers App::GetIdxServerReq
// (its first App::IdxDBProperties names a backup-set GUID, field 3) with
// App::GetIdxServerResp: one App::IdxDBProperties per index server of that
// GUID's index database (IdxDbInfo rows keyed by it, in insertion order),
// field 2 where the server keeps the database and field 1 the server's node
// (App::IdxServerNode: client name, host name and the two ports of the
// APP_Client the server is named after). An unknown GUID answers an empty
// list; an unreadable request fails the call with 1004 (DB_BAD_INPUT).
// KMManageDBForJM::getIdxServerInfo relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/msg/IndexingMessages.h"
#include "source/schema/NativeLiterals.h"

namespace {

using kmnative::text;

int getIdxDbInfo(kmdb::NativeCall& call)
{
    App::GetIdxServerReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK) {
        kmdb::setLastError(DB_BAD_INPUT, "AppGetIdxDbInfoForBSetReq: the request is not an index server request");
        return DB_BAD_INPUT;
    }
    const std::vector<WXMessageBase> asked = request.getlistobject(1, 1);
    const std::string guid = asked.empty() ? std::string() : asked.front().getstring(3, 6);

    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT i.dbPath, c.name, c.net_hostname, c.kmdPort, c.evmgrcPort "
                              "FROM IdxDbInfo i WITH (NOLOCK) JOIN APP_Client c WITH (NOLOCK) ON c.name = i.serverName "
                              "WHERE i.dbKey = @guid ORDER BY i.rowid",
                              {{"@guid", text(guid)}}, &rows);
    if (rc != DB_OK)
        return rc;
    App::GetIdxServerResp response;
    std::vector<WXMessageBase> databases;
    for (const kmdb::LiteralRow& row : rows) {
        App::IdxDBProperties database;
        database.setstring(2, 2, row[0].text);
        App::IdxServerNode node;
        node.setstring(1, 1, row[1].text);
        node.setstring(2, 5, row[2].text);
        node.setint64(9, 9, row[3].i);
        node.setint64(10, 10, row[4].i);
        database.setMessage(1, node);
        databases.push_back(database);
    }
    response.setlistobject(1, 1, databases);
    call.rows.push_back({text(response.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_AppGetIdxDbInfoForBSetReq =
    kmdb::registerNativeProcedure("AppGetIdxDbInfoForBSetReq", "@request", getIdxDbInfo, false);
