// Body of JMUpdateDataCopiedStats (@jobId, @stats): adds a job's data-copied
// figures to JMDataCopiedStatsTable; JMDataCopiedStats::addDataProcessed
// relies on it.
//
// @stats is a list of records, each ended by ';' (the last ';' may be left
// out), each five decimal integers separated by ',' (blanks around a number
// are allowed):
//
//     destination copy id, source copy id, bytes transferred, media usage time, data still to copy
//
// for example "12,0,1048576,30,0;13,12,2048,4,512;". Every record adds its
// bytes and media usage time to the row of the job in the local zorbit (2)
// with that destination and source copy, and sets its data still to copy; a
// missing row is made, named after the copy ("Unavailable" for copy 0, empty
// when the copy has no row). Copy ids and the media usage time are 32-bit.
//
// One row, errorCode: 0 done (also for an empty list); 1 the text is not such
// a list (nothing written); 2 the job has no master row (JMJobStats) in the
// local zorbit (nothing written). A database failure is the call's result.
// The body writes as one unit behind the writer lock, so the read and the
// update or insert of one record never interleave with another writer.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "source/schema/NativeLiterals.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace {

struct CopyFigures {
    long long copyId = 0;
    long long srcCopyId = 0;
    long long bytes = 0;
    long long mediaTime = 0;
    long long dataToCopy = 0;
};

bool parseNumber(const std::string& field, long long& out)
{
    size_t begin = 0, end = field.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(field[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(field[end - 1])))
        --end;
    if (begin == end)
        return false;
    const char* first = field.data() + begin;
    const char* last = field.data() + end;
    if (*first == '+')
        ++first;
    const auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

bool fitsInt(long long v) { return v >= INT_MIN && v <= INT_MAX; }

bool parseFigures(const std::string& text, std::vector<CopyFigures>& out)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string record = text.substr(pos, end - pos);
        pos = end + 1;
        if (record.find_first_not_of(" \t\r\n") == std::string::npos) {
            if (end == text.size())
                break;  // blanks after the last ';'
            return false;
        }
        std::vector<long long> values;
        size_t start = 0;
        while (true) {
            const size_t comma = record.find(',', start);
            long long v = 0;
            if (!parseNumber(record.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
                return false;
            values.push_back(v);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (values.size() != 5 || !fitsInt(values[0]) || !fitsInt(values[1]) || !fitsInt(values[3]))
            return false;
        out.push_back(CopyFigures{values[0], values[1], values[2], values[3], values[4]});
    }
    return true;
}

using kmnative::integer;
using kmnative::text;

int answerDataCopied(kmdb::NativeCall& call, int errorCode)
{
    call.rows.push_back({integer(errorCode)});
    return DB_OK;
}

int applyFigures(kmdb::NativeCall& call, const kmdb::SqlLiteral& job, const CopyFigures& f)
{
    const std::vector<std::pair<std::string, kmdb::SqlLiteral>> args = {
        {"@jobId", job},
        {"@copyId", integer(f.copyId)},
        {"@srcCopyId", integer(f.srcCopyId)},
        {"@bytes", integer(f.bytes)},
        {"@mediaTime", integer(f.mediaTime)},
        {"@dataToCopy", integer(f.dataToCopy)},
    };
    std::vector<kmdb::LiteralRow> rows;
    int rc = call.query("SELECT COUNT(*) FROM JMDataCopiedStatsTable WHERE jobId = @jobId AND zorbitId = 2 "
                        "AND archGrpCopyID = @copyId AND srcCopyId = @srcCopyId",
                        args, &rows);
    if (rc != DB_OK)
        return rc;
    if (!rows.empty() && !rows[0].empty() && rows[0][0].i > 0)
        return call.query("UPDATE JMDataCopiedStatsTable SET BytesXferred = BytesXferred + @bytes, "
                          "mediaUsageTime = mediaUsageTime + @mediaTime, dataToCopy = @dataToCopy "
                          "WHERE jobId = @jobId AND zorbitId = 2 AND archGrpCopyID = @copyId AND srcCopyId = @srcCopyId",
                          args);

    std::string name = "Unavailable";
    if (f.copyId != 0) {
        rows.clear();
        rc = call.query("SELECT name FROM archGroupCopy WHERE id = @copyId", args, &rows);
        if (rc != DB_OK)
            return rc;
        name = rows.empty() || rows[0].empty() ? "" : rows[0][0].text;
    }
    std::vector<std::pair<std::string, kmdb::SqlLiteral>> insertArgs = args;
    insertArgs.emplace_back("@copyName", text(name));
    return call.query("INSERT INTO JMDataCopiedStatsTable (jobId, archGrpCopyID, BytesXferred, mediaUsageTime, "
                      "zorbitId, copyName, srcCopyId, dataToCopy, muxFactor, destCombinedStreams, failureReason) "
                      "VALUES (@jobId, @copyId, @bytes, @mediaTime, 2, @copyName, @srcCopyId, @dataToCopy, 0, 0, '')",
                      insertArgs);
}

int updateDataCopiedStats(kmdb::NativeCall& call)
{
    const kmdb::SqlLiteral* job = call.input("jobId");
    const kmdb::SqlLiteral* stats = call.input("stats");
    if (job == nullptr || stats == nullptr || job->kind != kmdb::SqlLiteral::Integer)
        return DB_BAD_INPUT;
    std::vector<CopyFigures> figures;
    if (!parseFigures(stats->kind == kmdb::SqlLiteral::Null ? std::string() : stats->text, figures))
        return answerDataCopied(call, 1);
    if (figures.empty())
        return answerDataCopied(call, 0);

    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT COUNT(*) FROM JMJobStats WHERE jobId = @jobId AND zorbitId = 2",
                              {{"@jobId", *job}}, &rows);
    if (rc != DB_OK)
        return rc;
    if (rows.empty() || rows[0].empty() || rows[0][0].i == 0)
        return answerDataCopied(call, 2);
    for (const CopyFigures& f : figures) {
        const int applied = applyFigures(call, *job, f);
        if (applied != DB_OK)
            return applied;
    }
    return answerDataCopied(call, 0);
}

} // namespace

bool kmdb_native_JMUpdateDataCopiedStats =
    kmdb::registerNativeProcedure("JMUpdateDataCopiedStats", "@jobId, @stats", updateDataCopiedStats, true);
