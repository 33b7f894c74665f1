// Body of JMGetSCCompletedJobs (@request): the completed backups of a set of
// subclients; KMManageDBForJM::getSCCompletedJobs relies on it.
//
// @request is a serialized JobManager::GetNextCompletedJobsReq:
//   field 1  list of 64-bit ids: the applications (subclients), in the order
//            they are answered;
//   field 2  64-bit job id: only jobs with a greater id are answered (absent
//            or 0: every job).
// Rows o_appId, o_jobId, o_appGUID: for each application of the list in turn,
// its JMBkpStats rows of the local zorbit (2) with status 1, 3 or 14, by job
// id, and the application's GUID (APP_Application; NULL when it has no row),
// so that the rows of one application are adjacent. A request that does not
// parse is refused with DB_BAD_INPUT.
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

namespace {

using kmnative::integer;

int getSCCompletedJobs(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* input = call.input("request");
    if (input == nullptr)
        return DB_BAD_INPUT;
    JobManager::GetNextCompletedJobsReq request;
    std::string why;
    if (request.unserialize(input->kind == kmdb::SqlLiteral::Text ? input->text : std::string(), &why) != WXMSG_OK) {
        kmdb::setLastError(DB_BAD_INPUT, "JMGetSCCompletedJobs: " + why);
        return DB_BAD_INPUT;
    }
    long long afterJobId = 0;
    if (request.fieldType(2) == WXFieldType::Int64)
        afterJobId = request.getInt64(2);
    else if (request.fieldType(2) == WXFieldType::Int32)
        afterJobId = request.getInt(2);

    for (long long appId : request.getInt64List(1)) {
        std::vector<kmdb::LiteralRow> rows;
        const int rc = call.query("SELECT b.appId, b.jobId, a.GUID FROM JMBkpStats b WITH (NOLOCK) "
                                  "LEFT JOIN APP_Application a WITH (NOLOCK) ON a.id = b.appId "
                                  "WHERE b.appId = @appId AND b.zorbitId = 2 AND b.status IN (1, 3, 14) "
                                  "AND b.jobId > @afterJobId ORDER BY b.jobId",
                                  {{"@appId", integer(appId)}, {"@afterJobId", integer(afterJobId)}}, &rows);
        if (rc != DB_OK)
            return rc;
        for (kmdb::LiteralRow& row : rows)
            call.rows.push_back(std::move(row));
    }
    return DB_OK;
}

} // namespace

bool kmdb_native_JMGetSCCompletedJobs =
    kmdb::registerNativeProcedure("JMGetSCCompletedJobs", "@request", getSCCompletedJobs, false);
