// Body of AppGetRFCDetails (@request), number 503697781: the procedure that
// answers App::GetRFCDetailsReq with App::GetRFCDetailsResp, both in the
// tagged-message layer's XML. It finds the last backup job of the request's
// subclient older than its job (successful only, status 1, 3 or 14, when the
// request asks so; the newest end time wins, then the highest job id) and that
// job's archive file of the request's file name ("RFC_AFILE"). The response's
// result holds the job id and the file's id (0 when the job has none); no
// result when the subclient has no such job. A request that cannot be read
// answers error code 1004 (DB_BAD_INPUT); a database failure fails the call.
// KMManageDBForJM::checkLastBackupJobHasRFCFiles relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"
#include "platform/msg/AppRFCDetails.h"

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace app_get_rfc_details {

using namespace App::RFCDetails;

using kmnative::integer;
using kmnative::text;

int answer(kmdb::NativeCall& call, const App::GetRFCDetailsResp& response)
{
    call.rows.push_back({text(response.serialize())});
    return DB_OK;
}

int getRFCDetails(kmdb::NativeCall& call)
{
    App::GetRFCDetailsResp response;
    WXMessageBase& error = response.getOrCreateMessage(kError, kErrorNamespace, kErrorMessage);
    error.setInt64(kErrorCode, 0);

    App::GetRFCDetailsReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK) {
        response.findMessage(kError)->setInt64(kErrorCode, DB_BAD_INPUT);
        return answer(call, response);
    }
    const long long appId = request.getInt64(kAppId);
    const long long beforeJobId = request.getInt64(kBeforeJobId);
    const long long successfulOnly = request.getInt64(kSuccessfulOnly);
    const std::string fileName = request.getString(kFileName, kRFCFileName);

    std::vector<kmdb::LiteralRow> jobs;
    int rc = call.query("SELECT TOP 1 jobId FROM JMBkpStats WITH (NOLOCK) "
                        "WHERE appId = @appId AND (@before = 0 OR jobId < @before) "
                        "AND (@successfulOnly = 0 OR status IN (1, 3, 14)) "
                        "ORDER BY servEndDate DESC, jobId DESC",
                        {{"@appId", integer(appId)}, {"@before", integer(beforeJobId)},
                         {"@successfulOnly", integer(successfulOnly)}},
                        &jobs);
    if (rc != DB_OK)
        return rc;
    if (jobs.empty() || jobs[0].empty())
        return answer(call, response);
    const long long lastJobId = jobs[0][0].i;

    std::vector<kmdb::LiteralRow> files;
    rc = call.query("SELECT TOP 1 id FROM archFile WITH (NOLOCK) "
                    "WHERE jobId = @jobId AND appId = @appId AND name = @name ORDER BY id DESC",
                    {{"@jobId", integer(lastJobId)}, {"@appId", integer(appId)}, {"@name", text(fileName)}}, &files);
    if (rc != DB_OK)
        return rc;
    WXMessageBase& result = response.getOrCreateMessage(kResult, kResultNamespace, kResultMessage);
    result.setInt64(kResultJobId, lastJobId);
    result.setInt64(kResultArchFileId, files.empty() || files[0].empty() ? 0 : files[0][0].i);
    return answer(call, response);
}

}  // namespace app_get_rfc_details
}  // namespace

bool kmdb_native_AppGetRFCDetails = kmdb::registerNativeProcedure(
    "AppGetRFCDetails", "@request", app_get_rfc_details::getRFCDetails, false, App::RFCDetails::kRequestClassNumber);
