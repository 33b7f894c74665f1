// Body of MMArchAgeJobs (@request), number 182145919: the aging request that
// prunes the old snapshots of a subclient. No media manager is reached: the
// request is recorded as a row of MMAgeJobsRequest and answered from the
// configuration. The request is a MediaManager::ArchAgeJobsReq with the
// subclient id in (1, 1); the answer a MediaManager::ArchAgeJobsResp whose
// field (1, 1) is 0 when the request was recorded and 2 when the subclient
// has no configuration row or is uninstalled (status bit 0x4; nothing
// recorded). A request that cannot be read
// fails with DB_BAD_INPUT. KMManageDBForJM::PruneOldSnapShots relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/msg/Messages.h"
#include "source/schema/NativeLiterals.h"

#include <ctime>

namespace {

constexpr long long kAgeJobsNumber = 182145919;
constexpr long long kUnknownSubclient = 2;

int ageJobs(kmdb::NativeCall& call)
{
    MediaManager::ArchAgeJobsReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK)
        return DB_BAD_INPUT;
    const kmdb::SqlLiteral subclient = kmnative::integer(request.getint64(1));

    MediaManager::ArchAgeJobsResp answer;
    std::vector<kmdb::LiteralRow> rows;
    int rc = call.query("SELECT id FROM APP_Application WITH (NOLOCK) WHERE id = @subclientId AND subclientStatus & 4 = 0",
                        {{"@subclientId", subclient}}, &rows);
    if (rc != DB_OK)
        return rc;
    if (rows.empty()) {
        answer.setint64(1, 1, kUnknownSubclient);
    } else {
        rc = call.query("INSERT INTO MMAgeJobsRequest (subclientId, requestTime) VALUES (@subclientId, @now)",
                        {{"@subclientId", subclient},
                         {"@now", kmnative::integer(static_cast<long long>(std::time(nullptr)))}});
        if (rc != DB_OK)
            return rc;
        answer.setint64(1, 1, 0);
    }
    call.rows.push_back({kmnative::text(answer.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_MMArchAgeJobs =
    kmdb::registerNativeProcedure("MMArchAgeJobs", "@request", ageJobs, true, kAgeJobsNumber);
