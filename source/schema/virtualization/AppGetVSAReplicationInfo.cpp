// Body of AppGetVSAReplicationInfo (@request), number 518937344: the site
// replication records of a virtual-server subclient. The request is an
// App::GetVSAReplicationReq whose object (1, 1), an App::VSAReplicationInfo,
// names the subclient in its object (10, 25) (a KmEntities::SubClientEntity,
// field (0, 0)). The answer is an App::GetVSAReplicationResp whose list
// (1, 1) holds one App::VSAReplicationInfo per row of APP_VSASiteReplication
// of that subclient, by replication id: (1, 1) the id, (2, 2) the
// replication GUID, (3, 6) the source VM GUID, (10, 25) the subclient,
// (17, 44) the status, 53 the fail-over state, and only when the row has
// them (14, 32) the last restore time and 23 the destination VM GUID.
// Without the list when the subclient has none. A request that cannot be
// read, or names no subclient, fails with DB_BAD_INPUT.
// KMManageDBForJM::getListOfFailOverVms relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace app_get_vsa_replication_info {

constexpr long long kNumber = 518937344;

std::string textOf(const kmdb::SqlLiteral& v) { return v.kind == kmdb::SqlLiteral::Text ? v.text : std::string(); }

int replicationRecords(kmdb::NativeCall& call)
{
    App::GetVSAReplicationReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return DB_BAD_INPUT;
    const WXMessageBase* query = request.findMessage(1);
    const WXMessageBase* subclient = query != nullptr ? query->findMessage(10) : nullptr;
    if (subclient == nullptr || !subclient->isSet(0))
        return DB_BAD_INPUT;
    const long long subclientId = subclient->getint64(0);

    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT replicationId, replicationGuid, sourceVmGuid, status, replicationState, "
                              "lastRestoreTime, destinationVmGuid FROM APP_VSASiteReplication WITH (NOLOCK) "
                              "WHERE subclientId = @subclientId ORDER BY replicationId",
                              {{"@subclientId", kmnative::integer(subclientId)}}, &rows);
    if (rc != DB_OK)
        return rc;
    std::vector<WXMessageBase> records;
    for (const kmdb::LiteralRow& row : rows) {
        if (row.size() < 7)
            continue;
        App::VSAReplicationInfo record;
        record.setint64(1, 1, row[0].i);
        record.setstring(2, 2, textOf(row[1]));
        record.setstring(3, 6, textOf(row[2]));
        KmEntities::SubClientEntity entity;
        entity.setint64(0, 0, subclientId);
        record.setObjectAccessor(10, 25, entity);
        record.setint64(17, 44, row[3].i);
        record.setint64(53, 53, row[4].i);
        if (row[5].kind != kmdb::SqlLiteral::Null)
            record.setstring(14, 32, textOf(row[5]));
        if (row[6].kind != kmdb::SqlLiteral::Null)
            record.setstring(23, 23, textOf(row[6]));
        records.push_back(record);
    }
    App::GetVSAReplicationResp answer;
    if (!records.empty())
        answer.setlistobject(1, 1, records);
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace app_get_vsa_replication_info
}  // namespace

bool kmdb_native_AppGetVSAReplicationInfo = kmdb::registerNativeProcedure(
    "AppGetVSAReplicationInfo", "@request", app_get_vsa_replication_info::replicationRecords, false,
    app_get_vsa_replication_info::kNumber);
