// Clean-up of the rows a migration between zorbits keeps per job.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/HLX_SubclientTrackingInfo.h"
#include "Db/Tbl/ZMCaptureEntities.h"
#include "Db/Tbl/ZMMergeDumpFiles.h"
#include "platform/db/DBtable.h"

namespace {

constexpr const char* kCleanUpTag = "cleanUpZMBookKeepingTables";

// Deletes the job's rows of one table: 0 when done or nothing matched, else
// the database code.
template <class Table>
int deleteMigratedRows(long long jobId, DBtran* tran)
{
    Table table(tran);
    table.setWhere("jobid = %d", static_cast<int>(jobId));
    const int rc = table.rowDelete();
    return rc == DB_NO_DATA ? 0 : rc;
}

}  // namespace

bool KMManageDBForJM::cleanUpZMBookKeepingTables(long long jobId, KMOpType, DBtran* tran)
{
    int rc = deleteMigratedRows<ZMCaptureEntities>(jobId, tran);
    if (rc != 0) {
        m_event.Error(kCleanUpTag, " Error. Failed to cleanup ZM book keeping tables[ZMCaptureEntities]. Error [%d]",
                      rc);
        return false;
    }
    rc = deleteMigratedRows<HLX_SubclientTrackingInfo>(jobId, tran);
    if (rc != 0) {
        m_event.Error(kCleanUpTag,
                      " Error. Failed to cleanup ZM book keeping tables[HLX_SubclientTrackingInfo]. Error [%d]", rc);
        return false;
    }
    rc = deleteMigratedRows<ZMMergeDumpFiles>(jobId, tran);
    if (rc != 0) {
        m_event.Error(kCleanUpTag, " Error. Failed to cleanup ZM book keeping tables[ZMMergeDumpFiles]. Error [%d]",
                      rc);
        return false;
    }
    return true;
}
