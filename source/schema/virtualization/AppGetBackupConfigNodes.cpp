// Body of AppGetBackupConfigNodes (@clientId, @appType, @subclientId, @jobId,
// @zorbitId, @value1, @opType, @value2): the member clients of a multi-node
// file-system configuration. The subclient is the one given, or when 0 the
// default subclient (status bit 0x8) of the client's agent of that type; the
// job, zorbit, operation type and the two further values are accepted and
// not read. The answer is one App::BackupConfigurationNodes text: its list
// (1, 1) one KmEntities::GenericEntity of type 7 per row of
// APP_MultiNodeFSNode of the subclient (in the order added; (5, 11) the
// subclient, (17, 47) the member's client), left out when there is none;
// (2, 2) the configuration's configValue and (4, 4) its nodeLimit from
// APP_MultiNodeFSConfig, each only when recorded.
// JMAppMgr::getFSMultiNodeClients relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

#include <cstdlib>

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace app_get_backup_config_nodes {

constexpr long long kSubclientEntity = 7;

long long number(const kmdb::SqlLiteral* v)
{
    if (v == nullptr)
        return 0;
    if (v->kind == kmdb::SqlLiteral::Text)
        return std::strtoll(v->text.c_str(), nullptr, 10);
    return v->kind == kmdb::SqlLiteral::Integer ? v->i : static_cast<long long>(v->d);
}

int backupConfigNodes(kmdb::NativeCall& call)
{
    long long subclient = number(call.input("@subclientId"));
    std::vector<kmdb::LiteralRow> rows;
    int rc;
    if (subclient == 0) {
        rc = call.query("SELECT id FROM APP_Application WITH (NOLOCK) WHERE clientId = @clientId AND appTypeId = "
                        "@appType AND subclientStatus & 8 = 8 ORDER BY id",
                        {{"@clientId", kmnative::integer(number(call.input("@clientId")))},
                         {"@appType", kmnative::integer(number(call.input("@appType")))}},
                        &rows);
        if (rc != DB_OK)
            return rc;
        subclient = rows.empty() || rows[0].empty() ? 0 : rows[0][0].i;
    }
    const std::vector<std::pair<std::string, kmdb::SqlLiteral>> args = {
        {"@subclientId", kmnative::integer(subclient)}};

    App::BackupConfigurationNodes answer;
    rows.clear();
    rc = call.query("SELECT clientId FROM APP_MultiNodeFSNode WITH (NOLOCK) WHERE subclientId = @subclientId "
                    "ORDER BY id",
                    args, &rows);
    if (rc != DB_OK)
        return rc;
    std::vector<WXMessageBase> nodes;
    for (const kmdb::LiteralRow& row : rows) {
        KmEntities::GenericEntity node;
        node.setint64(0, 0, kSubclientEntity);
        node.setint64(5, 11, subclient);
        node.setint64(17, 47, row.empty() ? 0 : row[0].i);
        nodes.push_back(node);
    }
    if (!nodes.empty())
        answer.setlistobject(1, 1, nodes);

    rows.clear();
    rc = call.query("SELECT configValue, nodeLimit FROM APP_MultiNodeFSConfig WITH (NOLOCK) WHERE subclientId = "
                    "@subclientId",
                    args, &rows);
    if (rc != DB_OK)
        return rc;
    if (!rows.empty() && rows[0].size() == 2) {
        if (rows[0][0].kind != kmdb::SqlLiteral::Null)
            answer.setint64(2, 2, rows[0][0].i);
        if (rows[0][1].kind != kmdb::SqlLiteral::Null)
            answer.setint64(4, 4, rows[0][1].i);
    }
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace app_get_backup_config_nodes
}  // namespace

bool kmdb_native_AppGetBackupConfigNodes = kmdb::registerNativeProcedure(
    "AppGetBackupConfigNodes", "@clientId, @appType, @subclientId, @jobId, @zorbitId, @value1, @opType, @value2",
    app_get_backup_config_nodes::backupConfigNodes, false);
