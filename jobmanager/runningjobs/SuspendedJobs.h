#pragma once
// The condition the running-job checks append to leave out jobs by their
// live JMJobInfo row, matched on jobId and zorbitId with the row tested.
#include <string>

namespace runningjobs {

// The two suspended states.
constexpr int kSuspended = 5, kSuspendedByRule = 14;

// "NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = <table>.jobId AND
// <table>.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.<test>)".
inline std::string withoutJobInfoRows(const char* table, const std::string& test)
{
    return std::string("NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = ") + table + ".jobId AND " + table +
           ".zorbitId = JMJobInfo.zorbitId AND JMJobInfo." + test + ")";
}

// The jobs of the table's rows that are not suspended.
inline std::string notSuspended(const char* table)
{
    return withoutJobInfoRows(table, "state IN (" + std::to_string(kSuspended) + "," +
                                         std::to_string(kSuspendedByRule) + ")");
}

}  // namespace runningjobs
