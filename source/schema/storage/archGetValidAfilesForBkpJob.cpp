// Body of archGetValidAfilesForBkpJob (@jobId, @zorbitId, @isSnap,
// @isMovedSnap, @opType): answers in its one text column (outResp) the XML of
// JobManager::ValidAFsAndMasForJob for the job: field 1 the ids of the valid
// archive files (archFile, isValid 1, by id) of the job, or of the job it
// acted on (its live JMBkpJobInfo row's jobIdActedOn) when @isMovedSnap is 1;
// field 2 the media agents (client ids) that the job's attempts held
// (JMJobResourceHistory), in ascending id. @isSnap and @opType narrow nothing.
// KMManageDBForJM::getValidAfsAndMasForJob relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/IndexingMessages.h"
#include "source/schema/NativeLiterals.h"

namespace {

using kmnative::integer;
using kmnative::text;

long long inputInt(const kmdb::NativeCall& call, const char* name)
{
    const kmdb::SqlLiteral* v = call.input(name);
    return v ? v->i : 0;
}

int getValidAfiles(kmdb::NativeCall& call)
{
    long long jobId = inputInt(call, "@jobId");
    const long long zorbitId = inputInt(call, "@zorbitId");
    std::vector<kmdb::LiteralRow> rows;
    int rc = 0;
    if (inputInt(call, "@isMovedSnap") == 1) {
        rc = call.query("SELECT jobIdActedOn FROM JMBkpJobInfo WITH (NOLOCK) WHERE jobId = @jobId AND zorbitId = @zorbitId",
                        {{"@jobId", integer(jobId)}, {"@zorbitId", integer(zorbitId)}}, &rows);
        if (rc != DB_OK)
            return rc;
        if (!rows.empty() && !rows[0].empty())
            jobId = rows[0][0].i;
        rows.clear();
    }
    rc = call.query("SELECT id FROM archFile WITH (NOLOCK) WHERE jobId = @jobId AND isValid = 1 ORDER BY id",
                    {{"@jobId", integer(jobId)}}, &rows);
    if (rc != DB_OK)
        return rc;
    std::vector<long long> files;
    for (const kmdb::LiteralRow& row : rows)
        files.push_back(row[0].i);
    rows.clear();
    rc = call.query("SELECT DISTINCT ClientId FROM JMJobResourceHistory WITH (NOLOCK) WHERE jobId = @jobId AND "
                    "zorbitId = @zorbitId AND ClientId > 0 ORDER BY ClientId",
                    {{"@jobId", integer(inputInt(call, "@jobId"))}, {"@zorbitId", integer(zorbitId)}}, &rows);
    if (rc != DB_OK)
        return rc;
    std::vector<long long> mediaAgents;
    for (const kmdb::LiteralRow& row : rows)
        mediaAgents.push_back(row[0].i);
    JobManager::ValidAFsAndMasForJob message;
    message.setlistint(1, 1, files);
    message.setlistint(2, 2, mediaAgents);
    call.rows.push_back({text(message.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_archGetValidAfilesForBkpJob = kmdb::registerNativeProcedure(
    "archGetValidAfilesForBkpJob", "@jobId, @zorbitId, @isSnap, @isMovedSnap, @opType", getValidAfiles, false);
