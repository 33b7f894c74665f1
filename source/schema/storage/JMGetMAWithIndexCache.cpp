// Body of JMGetMAWithIndexCache (@request): answers
// JobManager::MAWithTheIndexCacheReq ((1, 1) a backup set) with
// JobManager::MAWithTheIndexCacheResp naming the media agent that holds the
// backup set's index cache: the first index server (IdxDbInfo, in insertion
// order) of the backup set's GUID, as (1, 1) its client id, (2, 2) its client
// name and (3, 3) its host name. No row when the backup set has no index
// server; an unreadable request fails the call with 1004 (DB_BAD_INPUT).
// KMManageDBForJM::GetMAWithTheIndexCache relies on it.
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/msg/ContentIndexingMessages.h"
#include "source/schema/NativeLiterals.h"

namespace {

using kmnative::text;

int getMAWithIndexCache(kmdb::NativeCall& call)
{
    JobManager::MAWithTheIndexCacheReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    if (!input || input->kind != kmdb::SqlLiteral::Text || request.unserialize(input->text) != WXMSG_OK) {
        kmdb::setLastError(DB_BAD_INPUT, "JMGetMAWithIndexCache: the request is not an index cache request");
        return DB_BAD_INPUT;
    }
    std::vector<kmdb::LiteralRow> rows;
    const int rc = call.query("SELECT c.id, c.name, c.net_hostname "
                              "FROM APP_BackupSetName b WITH (NOLOCK) "
                              "JOIN IdxDbInfo i WITH (NOLOCK) ON i.dbKey = b.GUID "
                              "JOIN APP_Client c WITH (NOLOCK) ON c.name = i.serverName "
                              "WHERE b.id = @backupSetId ORDER BY i.rowid",
                              {{"@backupSetId", kmnative::integer(request.getint64(1))}}, &rows);
    if (rc != DB_OK)
        return rc;
    if (rows.empty())
        return DB_OK;
    JobManager::MAWithTheIndexCacheResp response;
    response.setint64(1, 1, rows.front()[0].i);
    response.setstring(2, 2, rows.front()[1].text);
    response.setstring(3, 3, rows.front()[2].text);
    call.rows.push_back({text(response.serialize())});
    return DB_OK;
}

}  // namespace

bool kmdb_native_JMGetMAWithIndexCache =
    kmdb::registerNativeProcedure("JMGetMAWithIndexCache", "@request", getMAWithIndexCache, false);
