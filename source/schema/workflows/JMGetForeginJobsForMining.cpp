// Body of JMGetForeginJobsForMining (@request): answers a
// JobManager::ForeginJobsReq with a JobManager::ForeginJobsResp, both in the
// tagged-message layer's XML, in the one column dummyXml. The foreign jobs of
// a mining job are the completed backups (successful or partly successful)
// that JMJobMiningStats lists for the request's mining application from a
// zorbit other than the mining's own, not yet taken by another mining job
// (miningJobId 0 or the request's job), oldest first: one ForeginJob entry
// each (job, zorbit, application, end time). With none, dummyXml is NULL. A
// request that cannot be read fails with 1004 (DB_BAD_INPUT).
// KMManageDBForJM::getMiningJobDetails relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/msg/ForeginJobs.h"
#include "source/schema/NativeLiterals.h"

namespace {

namespace fields = JobManager::ForeginJobs;
using kmnative::integer;
using kmnative::text;

int getForeginJobsForMining(kmdb::NativeCall& call)
{
    JobManager::ForeginJobsReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    std::string why = "no request";
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text, &why) != WXMSG_OK) {
        kmdb::setLastError(DB_BAD_INPUT, "JMGetForeginJobsForMining: the request cannot be read: " + why);
        return DB_BAD_INPUT;
    }
    // Jobs are kept by their low 32 bits.
    const long long miningJob = static_cast<int>(request.getint64(fields::kJobId) & 0xFFFFFFFFLL);
    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT M.jobId, M.zorbitId, M.appId, S.servEndDate "
                              "FROM JMJobMiningStats M WITH (NOLOCK), JMBkpStats S WITH (NOLOCK) "
                              "WHERE M.miningAppId = @app AND M.zorbitId <> M.miningZorbitId "
                              "AND (M.miningJobId = 0 OR M.miningJobId = @job) "
                              "AND S.jobId = M.jobId AND S.zorbitId = M.zorbitId AND S.status IN (1, 3) "
                              "ORDER BY S.servEndDate, M.jobId, M.zorbitId",
                              {{"@app", integer(request.getint64(fields::kMiningAppId))}, {"@job", integer(miningJob)}},
                              &rows);
    if (rc != DB_OK)
        return rc;
    if (rows.empty()) {
        kmdb::SqlLiteral none;  // NULL: nothing to mine from other zorbits
        none.kind = kmdb::SqlLiteral::Null;
        call.rows.push_back({none});
        return DB_OK;
    }
    JobManager::ForeginJobsResp response;
    std::vector<WXMessageBase> jobs;
    for (const kmdb::LiteralRow& row : rows) {
        JobManager::ForeginJob job;
        job.setInt64(fields::kJobJobId, row[0].i);
        job.setInt64(fields::kJobZorbitId, row[1].i);
        job.setInt64(fields::kJobAppId, row[2].i);
        job.setInt64(fields::kJobServEndDate, row[3].i);
        jobs.push_back(job);
    }
    response.setMessageList(fields::kJobs, jobs);
    call.rows.push_back({text(response.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_JMGetForeginJobsForMining =
    kmdb::registerNativeProcedure("JMGetForeginJobsForMining", "@request", getForeginJobsForMining, false);
