// Body of JMGetClientPackageStatus (@request), number 353795073: the
// installation status of a list of clients. The request is a
// JobManager::ClientPackageReqList whose list field (1, 1) holds one
// JobManager::ClientPackageReqNode per client (field (1, 1) a
// KmEntities::ClientEntity, field (0, 0) the client id); its fields (2, 2) to
// (4, 4) select nothing here. The answer is the same list, each node given
// field (2, 2): the ids of the packages installed on the client (status 1 in
// APP_ClientPackage), in id order, empty when none. A request that cannot be
// read fails the call with DB_BAD_INPUT.
// JMAppMgr::checkInstallationStatusForGenericSchedule relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace jm_get_client_package_status {

constexpr long long kNumber = 353795073;

int clientPackageStatus(kmdb::NativeCall& call)
{
    JobManager::ClientPackageReqList request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return DB_BAD_INPUT;
    std::vector<WXMessageBase> nodes = request.getlistobject(1, 1);
    for (WXMessageBase& node : nodes) {
        const WXMessageBase* client = node.findMessage(1);
        const long long clientId = client != nullptr ? client->getint64(0) : 0;
        std::vector<kmdb::LiteralRow> rows;
        const int rc = call.query("SELECT packageId FROM APP_ClientPackage WITH (NOLOCK) "
                                  "WHERE clientId = @clientId AND status = 1 ORDER BY packageId",
                                  {{"@clientId", kmnative::integer(clientId)}}, &rows);
        if (rc != DB_OK)
            return rc;
        std::vector<long long> installed;
        for (const kmdb::LiteralRow& row : rows)
            installed.push_back(row.empty() ? 0 : row[0].i);
        node.setInt64List(2, installed);
    }
    JobManager::ClientPackageReqList answer = request;
    answer.setlistobject(1, 1, nodes);
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace jm_get_client_package_status
}  // namespace

bool kmdb_native_JMGetClientPackageStatus = kmdb::registerNativeProcedure(
    "JMGetClientPackageStatus", "@request", jm_get_client_package_status::clientPackageStatus, false,
    jm_get_client_package_status::kNumber);
