// Body of JMIsDRIncrPossible (@jobId): answers JobManager::DiasterRecoverDbs
// whose list field (1, 1) names the databases a differential DR backup cannot
// build on, as JobManager::DRDb (field (1, 1) the database's name). The job
// manager's database is one file, so the list names at most "main": it does
// when no full dump is usable, that is when no NBDRFull row records a DR job
// that ended with status 1, 3 or 14 (jobStatus, written by
// JMUpdateDRBackupStatus). Otherwise the answer has no list. The job id names
// the asking job and selects nothing. JMAppMgr::isDRIncrPossible relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

namespace {

int drIncrPossible(kmdb::NativeCall& call)
{
    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT COUNT(*) FROM NBDRFull WITH (NOLOCK) WHERE jobStatus IN (1, 3, 14)", {}, &rows);
    if (rc != DB_OK)
        return rc;
    const long long usableFullDumps = rows.empty() || rows[0].empty() ? 0 : rows[0][0].i;
    JobManager::DiasterRecoverDbs answer;
    if (usableFullDumps == 0) {
        JobManager::DRDb main;
        main.setstring(1, 1, "main");
        answer.setlistobject(1, 1, std::vector<WXMessageBase>{main});
    }
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_JMIsDRIncrPossible =
    kmdb::registerNativeProcedure("JMIsDRIncrPossible", "@jobId", drIncrPossible, false);
