// Body of JMAreAdminJobsRunningForArchGroupCopy (@copyId, @ignoreSuspended,
// @opTypes): whether administrative jobs run on one storage-policy copy.
// KMManageDBForJM::areAdminJobsRunningForArchGroupCopy relies on it.
//
// The jobs counted are the live administrative jobs (JMAdminJobInfoTable with
// their JMJobInfo row, any zorbit) whose archGrpCopyID is @copyId (a copy id
// of 0 or below names no copy: nothing counts), with @ignoreSuspended not 0
// leaving out the suspended states 5 and 14, and with @opTypes not blank only
// those whose operation type is in it. @opTypes is a list of whole numbers
// separated by commas (blanks allowed); it is read as values and never becomes
// part of a statement, and any other text is refused with DB_BAD_INPUT.
// One row: o_areJobsRunning the number of such jobs, o_runningJobIds their ids
// by job id joined by ", " ('' when none).
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using kmnative::integer;
using kmnative::text;

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// One whole number that fits an int, and nothing else.
bool parseInt(const std::string& item, long long& out)
{
    const std::string t = trimmed(item);
    if (t.empty())
        return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size())
        return false;
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k])))
            return false;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno != 0 || v < -2147483648LL || v > 2147483647LL)
        return false;
    out = v;
    return true;
}

// The operation types of the list; false when it is not a list of numbers.
bool parseOpTypes(const std::string& list, std::set<long long>& opTypes)
{
    if (trimmed(list).empty())
        return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        long long v = 0;
        if (!parseInt(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
            return false;
        opTypes.insert(v);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

long long intInput(const kmdb::SqlLiteral* in)
{
    if (in == nullptr)
        return 0;
    if (in->kind == kmdb::SqlLiteral::Integer)
        return in->i;
    long long v = 0;
    if (in->kind == kmdb::SqlLiteral::Text && parseInt(in->text, v))
        return v;
    return 0;
}

int areAdminJobsRunningForArchGroupCopy(kmdb::NativeCall& call)
{
    const long long copyId = intInput(call.input("@copyId"));
    const long long ignoreSuspended = intInput(call.input("@ignoreSuspended"));
    const kmdb::SqlLiteral* list = call.input("@opTypes");
    std::set<long long> opTypes;
    if (list != nullptr && list->kind == kmdb::SqlLiteral::Text && !parseOpTypes(list->text, opTypes)) {
        kmdb::setLastError(DB_BAD_INPUT,
                           "JMAreAdminJobsRunningForArchGroupCopy: the operation types are not a list of numbers");
        return DB_BAD_INPUT;
    }

    std::vector<kmdb::LiteralRow> jobs;
    if (copyId > 0) {
        const int rc = call.query("SELECT A.jobId, J.opType FROM JMAdminJobInfoTable A WITH (NOLOCK) "
                                  "INNER JOIN JMJobInfo J WITH (NOLOCK) ON J.jobId = A.jobId AND J.zorbitId = A.zorbitId "
                                  "WHERE A.archGrpCopyID = @copyId AND (@ignore = 0 OR J.state NOT IN (5, 14)) "
                                  "ORDER BY A.jobId",
                                  {{"@copyId", integer(copyId)}, {"@ignore", integer(ignoreSuspended)}}, &jobs);
        if (rc != DB_OK)
            return rc;
    }
    long long count = 0;
    std::string ids;
    for (const kmdb::LiteralRow& row : jobs) {
        if (row.size() < 2 || (!opTypes.empty() && opTypes.count(row[1].i) == 0))
            continue;
        if (count++ > 0)
            ids += ", ";
        ids += std::to_string(row[0].i);
    }
    call.rows.push_back({integer(count), text(ids)});
    return DB_OK;
}

}  // namespace

bool kmdb_native_JMAreAdminJobsRunningForArchGroupCopy = kmdb::registerNativeProcedure(
    "JMAreAdminJobsRunningForArchGroupCopy", "@copyId, @ignoreSuspended, @opTypes", areAdminJobsRunningForArchGroupCopy,
    false);
