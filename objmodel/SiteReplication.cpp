// The site-replication records of virtual-server subclients, kept as rows of
// APP_VSASiteReplication (ours: source/schema/virtualization/APP_VSASiteReplication.sql),
// read and rewritten as App::VSAReplicationInfo messages.
#include "objmodel/Adapters.h"
#include "objmodel/ConfigRead.h"

#include "Db/KMDBFamily.h"
#include "Db/KMDBRows.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <cstdio>

// Every "S" column is a text pointer that may be null in a fetched row; toRecord treats the null
// cases differently per field.
#define APP_VSASiteReplication_COLUMNS(COL) \
    COL(replicationId, i)                   \
    COL(replicationGuid, S)                 \
    COL(subclientId, i)                     \
    COL(sourceVmGuid, S)                    \
    COL(destinationVmGuid, S)               \
    COL(status, i)                          \
    COL(replicationState, i)                \
    COL(lastRestoreTime, S)

KMDB_ROW_STRUCT(APP_VSASiteReplication, APP_VSASiteReplication_COLUMNS, KMDB_COPY_NONE);

struct APP_VSASiteReplication_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_VSASiteReplication);
    static constexpr const char* name = "APP_VSASiteReplication";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/SiteReplication";
    static constexpr const char* revision = "1.0.0.1";
    // Rows are ordered by replicationId, which is also the only key and the column
    // setSiteReplication updates by.
    static constexpr const char* orderBy = "replicationId";
    static constexpr const char* columnList = "replicationId, replicationGuid, subclientId, sourceVmGuid, "
                                              "destinationVmGuid, status, replicationState, lastRestoreTime";
    static constexpr const char* structDef = "i|s|i|s|s|i|i|s|";
    static constexpr const char* keys[] = {"replicationId"};
};
KMDB_SCHEMA_CLASS(APP_VSASiteReplication);

class APP_VSASiteReplication : public KMDBTable<APP_VSASiteReplication_def, APP_VSASiteReplication_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace {

// Message fields of a record.
constexpr int kId = 1, kGuid = 2, kSourceVm = 3, kSubclient = 10, kRestoreTime = 14, kStatus = 17;
// Field numbers used both to fill records in toRecord and to read queries and updates.
constexpr int kDestinationVm = 23, kFailoverState = 53;

// The GUID and source VM are always set, with an empty string for null. The restore time and
// destination VM are set only when present, so a reader can test isSet on them.
App::VSAReplicationInfo toRecord(const APP_VSASiteReplication_t& row)
{
    App::VSAReplicationInfo record;
    record.setint64(kId, 1, row.replicationId);
    record.setstring(kGuid, 2, row.replicationGuid ? row.replicationGuid : "");
    record.setstring(kSourceVm, 6, row.sourceVmGuid ? row.sourceVmGuid : "");
    // The subclient is carried as a nested entity message with only its field 0, the id, set.
    KmEntities::SubClientEntity subclient;
    subclient.setint64(0, 0, row.subclientId);
    record.setObjectAccessor(kSubclient, 25, subclient);
    record.setint64(kStatus, 44, row.status);
    record.setint64(kFailoverState, 53, row.replicationState);
    // Not recorded yet: left unset.
    if (row.lastRestoreTime != nullptr)
        record.setstring(kRestoreTime, 32, row.lastRestoreTime);
    if (row.destinationVmGuid != nullptr)
        record.setstring(kDestinationVm, 23, row.destinationVmGuid);
    return record;
}

}  // namespace

int VSASiteReplication::getSiteReplication(const App::VSAReplicationInfo& query,
                                           std::vector<App::VSAReplicationInfo>& records, std::string& error,
                                           void* tran)
{
    // The GUID takes precedence over the subclient when a query sets both. The GUID text is
    // escaped before it is quoted into the filter.
    m_error.clear();
    APP_VSASiteReplication table(kmobj::asTran(tran));
    table.setIsolationType(4);
    const WXMessageBase* subclient = query.findMessage(kSubclient);
    if (query.isSet(kGuid)) {
        table.setWhere("replicationGuid = '%s'", kmdb::escapeSqlText(query.getstring(kGuid, 2)).c_str());
    } else if (subclient != nullptr && subclient->isSet(0)) {
        table.setWhere("subclientId = %d", static_cast<int>(subclient->getint64(0)));
    } else {
        // With neither a GUID nor a subclient id there is nothing to filter on. DB_BAD_INPUT is
        // returned, with the message in both error and m_error.
        error = m_error = "The query names no replication GUID and no subclient";
        return DB_BAD_INPUT;
    }
    table.setOrderBy("replicationId");
    // records is not cleared first, so matching rows are appended after whatever the caller passed
    // in.
    const int rc =
        kmdb::forEachRow(table, [&](const APP_VSASiteReplication_t& row) { records.push_back(toRecord(row)); });
    // DB_NO_DATA marks the end of rows, so it is success, including when no row matched. A failure
    // midway returns its code, and rows already appended stay in records.
    if (rc != DB_NO_DATA) {
        error = m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    return 0;
}

int VSASiteReplication::setSiteReplication(const std::vector<App::VSAReplicationInfo>& records, std::string& error,
                                           void* tran)
{
    m_error.clear();
    // A local transaction is used only when the caller passes none; with the caller's, committing
    // or rolling back is left to the caller.
    DBtran own(false);
    DBtran* t = kmobj::asTran(tran);
    int rc = 0;
    if (t == nullptr) {
        rc = own.startTran();
        if (rc != 0) {
            error = m_error = DBtable::getErrorStr(rc);
            return rc;
        }
        t = &own;
    }
    // The loop stops at the first failure. In the local transaction the earlier updates of this
    // call are then rolled back together. An empty list commits an empty transaction and returns
    // 0.
    for (const App::VSAReplicationInfo& record : records) {
        if (!record.isSet(kId)) {
            rc = DB_BAD_INPUT;
            m_error = "A replication record without its id";
            break;
        }
        const int id = static_cast<int>(record.getint64(kId));
        APP_VSASiteReplication row(t);
        row.setWhere("replicationId = %d", id);
        // A missing row is reported with its id, for example "Replication record [42] not found";
        // other codes take the database's error text.
        rc = getOneRow(&row, false, -1, 0);
        if (rc != 0) {
            char why[96];
            std::snprintf(why, sizeof why, "Replication record [%d] not found", id);
            m_error = rc == DB_NO_DATA ? why : DBtable::getErrorStr(rc);
            break;
        }
        APP_VSASiteReplication_t& r = *row.getDataPtr();
        // The strings are kept in locals that stay in scope until rowUpdate has run on the copied
        // values.
        std::string guid, restoreTime;
        // Only the GUID, restore time and status are rewritten, and only when set in the record.
        // Other stored columns keep their values, and other message fields are ignored.
        if (record.isSet(kGuid)) {
            guid = record.getstring(kGuid, 2);
            kmdb::copy(r.replicationGuid, const_cast<char*>(guid.c_str()));
        }
        if (record.isSet(kRestoreTime)) {
            restoreTime = record.getstring(kRestoreTime, 32);
            kmdb::copy(r.lastRestoreTime, const_cast<char*>(restoreTime.c_str()));
        }
        if (record.isSet(kStatus))
            r.status = static_cast<int>(record.getint64(kStatus));
        rc = row.rowUpdate();
        if (rc != 0) {
            m_error = DBtable::getErrorStr(rc);
            break;
        }
    }
    // On success the local transaction is committed, and a commit failure becomes the returned
    // code. On failure it is rolled back, and m_error keeps the first failure's text.
    if (t == &own) {
        if (rc == 0)
            rc = own.commitTran(false);
        else
            own.rollbackTran();
        if (rc != 0 && m_error.empty())
            m_error = DBtable::getErrorStr(rc);
    }
    // error is always overwritten, so it is empty after a successful call.
    error = m_error;
    return rc;
}
