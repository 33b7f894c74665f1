// Body of JMCalculateDynamicPhasePercentages (@zorbitId, @subclientId,
// @opType, @subOpType, @bkpLevel, @dataSP, @logSP, @diffSP): the share of a
// backup's time each phase took in the subclient's recent past, and the
// phases' usual durations. KMManageDBForJM::calculateDynamicPhasePercentages
// relies on it (it only logs the two texts).
//
// The jobs looked at: the newest ten (by servEndDate, then job id) of the
// subclient's successful backups in JMBkpStats (status 1, 3 or 14) of zorbit
// @zorbitId (0: the local zorbit, 2), of operation type @opType and backup
// level @bkpLevel, whose storage policies have the same shape as the request:
// a data, log and differential storage policy present (id above 0) exactly
// where the flag @dataSP, @logSP, @diffSP is 1. @subOpType is accepted and
// not used (the history rows do not keep it).
//
// One row when those jobs have attempt rows (JMBkpAtmptStats) with some
// elapsed time, else none:
//   dynamicPhasePercentages  "phase:percent" pairs joined by commas, by
//                            phase: each phase's whole percent of the summed
//                            elapsed time, the rounding remainder given to
//                            the largest phase so that they add up to 100;
//   dynamicPhaseTimings      "phase:seconds" pairs: a phase's elapsed time
//                            summed over its attempts, averaged over the jobs.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
// Names of this file's own: native bodies build several to a unit.
namespace jm_calculate_dynamic_phase_percentages {

constexpr long long kLocalZorbit = 2;

using kmnative::integer;
using kmnative::text;

long long number(const kmdb::NativeCall& call, const char* name)
{
    const kmdb::SqlLiteral* v = call.input(name);
    if (v == nullptr)
        return 0;
    if (v->kind == kmdb::SqlLiteral::Integer)
        return v->i;
    if (v->kind == kmdb::SqlLiteral::Real)
        return static_cast<long long>(v->d);
    if (v->kind == kmdb::SqlLiteral::Text)
        return std::atoll(v->text.c_str());
    return 0;
}

long long asNumber(const kmdb::SqlLiteral& v)
{
    return v.kind == kmdb::SqlLiteral::Integer ? v.i : v.kind == kmdb::SqlLiteral::Real ? static_cast<long long>(v.d) : 0;
}

int calculateDynamicPhasePercentages(kmdb::NativeCall& call)
{
    long long zorbitId = number(call, "zorbitId");
    if (zorbitId == 0)
        zorbitId = kLocalZorbit;
    std::vector<kmdb::LiteralRow> jobs;
    int rc = call.query("SELECT TOP 10 jobId FROM JMBkpStats WITH (NOLOCK) "
                        "WHERE appId = @subclientId AND zorbitId = @zorbitId AND status IN (1, 3, 14) "
                        "AND opType = @opType AND bkpLevel = @bkpLevel "
                        "AND (CASE WHEN dataArchGrpId > 0 THEN 1 ELSE 0 END) = @dataSP "
                        "AND (CASE WHEN logArchGrpId > 0 THEN 1 ELSE 0 END) = @logSP "
                        "AND (CASE WHEN diffArchGrpId > 0 THEN 1 ELSE 0 END) = @diffSP "
                        "ORDER BY servEndDate DESC, jobId DESC",
                        {{"@subclientId", integer(number(call, "subclientId"))},
                         {"@zorbitId", integer(zorbitId)},
                         {"@opType", integer(number(call, "opType"))},
                         {"@bkpLevel", integer(number(call, "bkpLevel"))},
                         {"@dataSP", integer(number(call, "dataSP") > 0 ? 1 : 0)},
                         {"@logSP", integer(number(call, "logSP") > 0 ? 1 : 0)},
                         {"@diffSP", integer(number(call, "diffSP") > 0 ? 1 : 0)}},
                        &jobs);
    if (rc != DB_OK)
        return rc;

    std::map<long long, long long> elapsedByPhase;
    long long jobsWithAttempts = 0;
    for (const kmdb::LiteralRow& job : jobs) {
        std::vector<kmdb::LiteralRow> phases;
        rc = call.query("SELECT phase, SUM(elapsedTime) FROM JMBkpAtmptStats WITH (NOLOCK) "
                        "WHERE jobId = @jobId AND zorbitId = @zorbitId GROUP BY phase",
                        {{"@jobId", integer(asNumber(job.at(0)))}, {"@zorbitId", integer(zorbitId)}}, &phases);
        if (rc != DB_OK)
            return rc;
        if (!phases.empty())
            ++jobsWithAttempts;
        for (const kmdb::LiteralRow& p : phases)
            elapsedByPhase[asNumber(p.at(0))] += asNumber(p.at(1));
    }
    long long total = 0;
    for (const auto& p : elapsedByPhase)
        total += p.second > 0 ? p.second : 0;
    if (total <= 0)
        return DB_OK;

    std::map<long long, long long> percent;
    long long given = 0, largestPhase = 0, largest = -1;
    for (const auto& p : elapsedByPhase) {
        const long long elapsed = p.second > 0 ? p.second : 0;
        percent[p.first] = elapsed * 100 / total;
        given += percent[p.first];
        if (elapsed > largest) {
            largest = elapsed;
            largestPhase = p.first;
        }
    }
    percent[largestPhase] += 100 - given;

    std::string percents, timings;
    for (const auto& p : elapsedByPhase) {
        const long long elapsed = p.second > 0 ? p.second : 0;
        const std::string sep = percents.empty() ? "" : ",";
        percents += sep + std::to_string(p.first) + ":" + std::to_string(percent[p.first]);
        timings += sep + std::to_string(p.first) + ":" + std::to_string(elapsed / jobsWithAttempts);
    }
    call.rows.push_back({text(percents), text(timings)});
    return DB_OK;
}

}  // namespace jm_calculate_dynamic_phase_percentages
}  // namespace

bool kmdb_native_JMCalculateDynamicPhasePercentages =
    kmdb::registerNativeProcedure("JMCalculateDynamicPhasePercentages",
                                  "@zorbitId, @subclientId, @opType, @subOpType, @bkpLevel, @dataSP, @logSP, @diffSP",
                                  jm_calculate_dynamic_phase_percentages::calculateDynamicPhasePercentages, false);
