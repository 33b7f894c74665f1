// Body of JMGetFailedVMsForPreviousJob (@request), number 367811381: answers
// a JobManager::GetFailedVMsReq with a JobManager::GetFailedVMsResp (fields in
// platform/msg/VMReports.h). The previous job is the subclient's newest
// completed backup of the operation type (latest end time, then highest job
// id). Its failed virtual machines are those whose "vmStatus" property is
// neither 0 (succeeded) nor 3 (partly succeeded), in order of client id, each
// with its client's name and its status. No such job: job id 0 and no
// virtual machine. A request that cannot be read answers error code 1004
// (DB_BAD_INPUT); a database failure fails the call.
// KMManageDBForJM::getFailedVMsForPreviousJob relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/VMReports.h"
#include "source/schema/NativeLiterals.h"

#include <cstdlib>
#include <vector>

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace jm_get_failed_vms_for_previous_job {

using namespace JobManager::VMReports;
using kmnative::integer;
using kmnative::text;

int answer(kmdb::NativeCall& call, const JobManager::GetFailedVMsResp& response)
{
    call.rows.push_back({text(response.serialize())});
    return DB_OK;
}

int getFailedVMs(kmdb::NativeCall& call)
{
    JobManager::GetFailedVMsResp response;
    response.setint64(kErrorCode, kErrorCode, 0);
    response.setint64(kPreviousJobId, kPreviousJobId, 0);

    JobManager::GetFailedVMsReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK) {
        response.setint64(kErrorCode, kErrorCode, DB_BAD_INPUT);
        return answer(call, response);
    }
    const long long subclientId = request.getint64(kSubclientId);
    const long long opType = request.getint64(kOpType);

    std::vector<kmdb::LiteralRow> jobs;
    int rc = call.query("SELECT TOP 1 jobId, zorbitId FROM JMBkpStats WITH (NOLOCK) "
                        "WHERE appId = @appId AND opType = @opType ORDER BY servEndDate DESC, jobId DESC",
                        {{"@appId", integer(subclientId)}, {"@opType", integer(opType)}}, &jobs);
    if (rc != DB_OK)
        return rc;
    if (jobs.empty() || jobs[0].size() < 2)
        return answer(call, response);
    const long long jobId = jobs[0][0].i;
    response.setint64(kPreviousJobId, kPreviousJobId, jobId);

    std::vector<kmdb::LiteralRow> vms;
    rc = call.query("SELECT p.VMclientId, ISNULL(c.name, ''), p.attrVal FROM APP_VMProp p WITH (NOLOCK) "
                    "LEFT JOIN APP_Client c WITH (NOLOCK) ON c.id = p.VMclientId "
                    "WHERE p.jobId = @jobId AND p.zorbitId = @zorbitId AND p.attrName = 'vmStatus' "
                    "AND p.attrVal NOT IN ('0', '3') ORDER BY p.VMclientId",
                    {{"@jobId", integer(jobId)}, {"@zorbitId", integer(jobs[0][1].i)}}, &vms);
    if (rc != DB_OK)
        return rc;
    for (const kmdb::LiteralRow& row : vms) {
        JobManager::VMUpdateInfo vm;
        vm.setint64(1, 1, row[0].i);
        vm.setstring(2, 2, row[1].text);
        vm.setint64(3, 6, std::atoll(row[2].text.c_str()));
        response.addToMessageList(kFailedVMs, vm);
    }
    return answer(call, response);
}

}  // namespace jm_get_failed_vms_for_previous_job
}  // namespace

bool kmdb_native_JMGetFailedVMsForPreviousJob = kmdb::registerNativeProcedure(
    "JMGetFailedVMsForPreviousJob", "@request", jm_get_failed_vms_for_previous_job::getFailedVMs, false,
    JobManager::VMReports::kFailedVMsProcedure);
