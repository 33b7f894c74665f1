// Body of JMPopulatePickedJobsInfo (@jobId, @zorbitId): the virtual machines
// a synthetic-full job of a virtual-server subclient picks, as one XML text
// in the one column r_outXML:
//
//   <JMPickedJobsInfo jobId="J" zorbitId="Z" appId="A">
//     <VM clientId="C" pickedJobId="P" bkpLevel="L"/>   one per virtual machine
//   </JMPickedJobsInfo>
//
// The subclient A is the one of the job's running backup row (0, and no VM,
// when it has none). Each virtual machine the subclient's completed backups
// (other than the job itself) recorded as backed up ("vmStatus" 0 or 3) is
// listed once, in order of client id, with the newest such job P and that
// job's backup level L. KMManageDBForJM::populateVMsForSyntheticFull relies
// on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

#include <string>
#include <vector>

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace jm_populate_picked_jobs_info {

using kmnative::integer;
using kmnative::text;

long long number(const kmdb::SqlLiteral* input)
{
    return input && input->kind == kmdb::SqlLiteral::Integer ? input->i : 0;
}

int populatePickedJobs(kmdb::NativeCall& call)
{
    const long long jobId = number(call.input("@jobId"));
    const long long zorbitId = number(call.input("@zorbitId"));

    std::vector<kmdb::LiteralRow> running;
    int rc = call.query("SELECT applicationId FROM JMBkpJobInfo WITH (NOLOCK) WHERE jobId = @jobId AND zorbitId = @zorbitId",
                        {{"@jobId", integer(jobId)}, {"@zorbitId", integer(zorbitId)}}, &running);
    if (rc != DB_OK)
        return rc;
    const long long appId = running.empty() || running[0].empty() ? 0 : running[0][0].i;

    std::vector<kmdb::LiteralRow> picked;
    if (appId != 0) {
        rc = call.query("SELECT p.VMclientId, MAX(p.jobId) FROM APP_VMProp p WITH (NOLOCK) "
                        "JOIN JMBkpStats s WITH (NOLOCK) ON s.jobId = p.jobId AND s.zorbitId = p.zorbitId "
                        "WHERE s.appId = @appId AND s.zorbitId = @zorbitId AND p.jobId <> @jobId "
                        "AND p.attrName = 'vmStatus' AND p.attrVal IN ('0', '3') "
                        "GROUP BY p.VMclientId ORDER BY p.VMclientId",
                        {{"@appId", integer(appId)}, {"@zorbitId", integer(zorbitId)}, {"@jobId", integer(jobId)}},
                        &picked);
        if (rc != DB_OK)
            return rc;
    }

    std::string xml = "<JMPickedJobsInfo jobId=\"" + std::to_string(jobId) + "\" zorbitId=\"" +
                      std::to_string(zorbitId) + "\" appId=\"" + std::to_string(appId) + "\">";
    for (const kmdb::LiteralRow& vm : picked) {
        std::vector<kmdb::LiteralRow> level;
        rc = call.query("SELECT bkpLevel FROM JMBkpStats WITH (NOLOCK) WHERE jobId = @jobId AND zorbitId = @zorbitId",
                        {{"@jobId", integer(vm[1].i)}, {"@zorbitId", integer(zorbitId)}}, &level);
        if (rc != DB_OK)
            return rc;
        xml += "<VM clientId=\"" + std::to_string(vm[0].i) + "\" pickedJobId=\"" + std::to_string(vm[1].i) +
               "\" bkpLevel=\"" + std::to_string(level.empty() ? 0 : level[0][0].i) + "\"/>";
    }
    xml += "</JMPickedJobsInfo>";
    call.rows.push_back({text(xml)});
    return DB_OK;
}

}  // namespace jm_populate_picked_jobs_info
}  // namespace

bool kmdb_native_JMPopulatePickedJobsInfo = kmdb::registerNativeProcedure(
    "JMPopulatePickedJobsInfo", "@jobId, @zorbitId", jm_populate_picked_jobs_info::populatePickedJobs, false);
