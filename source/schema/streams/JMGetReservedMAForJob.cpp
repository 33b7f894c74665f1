// Body of JMGetReservedMAForJob (@jobId): one row whose text r_resp is the
// JobManager::ReservedMAForJobResp message of the media agents the job has
// reserved: list 1 holds one KmEntities::ClientEntity per media agent (client
// id in 1, client name in 2, "" when the client is unknown), in client-id
// order, taken from the job's held reservations (MMResourceToJob rows of the
// job not released, their MMResource's MMHostId). A job that holds none gives
// no row, that is an empty text. The text has no XML declaration: the reader
// puts the prolog in front. KMManageDBForJM::getReservedMaforJob relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"

#include <string>

namespace {

int reservedMediaAgents(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* job = call.input("@jobId");
    if (!job || job->kind != kmdb::SqlLiteral::Integer)
        return DB_OK;
    std::vector<kmdb::LiteralRow> agents;
    const int rc = call.query(
        "SELECT DISTINCT r.MMHostId, ISNULL(c.name, '') FROM MMResourceToJob rtj WITH (NOLOCK) "
        "JOIN MMResource r WITH (NOLOCK) ON r.ReservationId = rtj.ReservationId "
        "LEFT OUTER JOIN APP_Client c WITH (NOLOCK) ON c.id = r.MMHostId "
        "WHERE rtj.JobId_l = @jobId AND rtj.JobId_h = 0 AND rtj.ReleaseTime = 0 ORDER BY r.MMHostId",
        {{"@jobId", *job}}, &agents);
    if (rc != DB_OK || agents.empty())
        return rc;
    JobManager::ReservedMAForJobResp response;
    for (const kmdb::LiteralRow& row : agents) {
        KmEntities::ClientEntity agent;
        agent.setint64(1, 0, row[0].i);
        agent.setstring(2, 0, row[1].text);
        response.addToMessageList(1, agent);
    }
    std::string text = response.serialize();
    const size_t declarationEnd = text.rfind("?>", text.find("<WXMessage"));
    if (text.rfind("<?xml", 0) == 0 && declarationEnd != std::string::npos)
        text.erase(0, declarationEnd + 2);
    kmdb::SqlLiteral value;
    value.kind = kmdb::SqlLiteral::Text;
    value.text = text;
    call.rows.push_back({value});
    return DB_OK;
}

}  // namespace

bool kmdb_native_JMGetReservedMAForJob =
    kmdb::registerNativeProcedure("JMGetReservedMAForJob", "@jobId", reservedMediaAgents, false);
