// Deduplication stores: store records and flags, sub-stores due for a
// backup of their deduplication database, last snapshot of a job's stores.
#include "objmodel/DedupStores.h"

#include "Db/KMDBFamily.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMMisc.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"
#include "platform/time/MDTime.h"
#include "objmodel/ConfigRead.h"

// Both tables are ours (source/schema/storage/IdxSIDBStore.sql, IdxSIDBSubStore.sql).
#define IdxSIDBStoreRow_COLUMNS(COL) \
    COL(SIDBStoreId, i)             \
    COL(SIDBStoreName, S)           \
    COL(flags, i)                   \
    COL(lastSnapTime, b)            \
    COL(lastSnapJobId, b)

KMDB_ROW_STRUCT(IdxSIDBStoreRow, IdxSIDBStoreRow_COLUMNS, KMDB_COPY_NONE);

// Schema of the store table, read only by SIDBStoreId here, so no orderBy is given; objectName
// matches the table name IdxSIDBStore used in the sub-store subquery below.
struct IdxSIDBStoreRow_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(IdxSIDBStoreRow);
    static constexpr const char* name = "IdxSIDBStoreRow";
    static constexpr const char* objectName = "IdxSIDBStore";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/DedupStores";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "SIDBStoreId, SIDBStoreName, flags, lastSnapTime, lastSnapJobId";
    static constexpr const char* structDef = "i|s|i|b|b|";
    static constexpr const char* keys[] = {"SIDBStoreId"};
};
KMDB_SCHEMA_CLASS(IdxSIDBStoreRow);

class IdxSIDBStoreRow : public KMDBTable<IdxSIDBStoreRow_def, IdxSIDBStoreRow_t2> {
public:
    using KMDBTable::KMDBTable;
};

#define IdxSIDBSubStoreRow_COLUMNS(COL) \
    COL(SubStoreId, i)                 \
    COL(SIDBStoreId, i)                \
    COL(ClientId, i)                   \
    COL(lastDDBBackupTime, b)

KMDB_ROW_STRUCT(IdxSIDBSubStoreRow, IdxSIDBSubStoreRow_COLUMNS, KMDB_COPY_NONE);

struct IdxSIDBSubStoreRow_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(IdxSIDBSubStoreRow);
    static constexpr const char* name = "IdxSIDBSubStoreRow";
    static constexpr const char* objectName = "IdxSIDBSubStore";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/DedupStores";
    static constexpr const char* revision = "1.0.0.1";
    // Ordering by SubStoreId gives getSIDBSubStoresToBackupOnMA its id order.
    static constexpr const char* orderBy = "SubStoreId";
    static constexpr const char* columnList = "SubStoreId, SIDBStoreId, ClientId, lastDDBBackupTime";
    static constexpr const char* structDef = "i|i|i|b|";
    static constexpr const char* keys[] = {"SubStoreId"};
};
KMDB_SCHEMA_CLASS(IdxSIDBSubStoreRow);

class IdxSIDBSubStoreRow : public KMDBTable<IdxSIDBSubStoreRow_def, IdxSIDBSubStoreRow_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace {

// JMMisc item type of the rows that name a store a job wrote to; the intData of each such row
// holds the store id.
constexpr int kStoreItemType = 25;

}  // namespace

// Records the code and text for getErrorCode and getErrorText and returns the code, so callers can
// write return fail(...).
int MMS2BaseError::fail(int code, const std::string& text)
{
    m_errorCode = code;
    m_errorText = text;
    return code;
}

// Resets the last error, so a successful call never leaves an earlier failure visible.
int MMS2BaseError::succeed()
{
    m_errorCode = 0;
    m_errorText.clear();
    return 0;
}

int IDXSIDBStoreDB::getInfo(int storeId, IdxSIDBStore_t& store, DBtran* tran)
{
    IdxSIDBStoreRow row(tran);
    row.setWhere("SIDBStoreId = %d", storeId);
    // readOneRow returns 100 when no store matches; store is then left as it was.
    const int rc = kmobj::readOneRow(row);
    if (rc != 0)
        return fail(rc, DBtable::getErrorStr(rc));
    const IdxSIDBStoreRow_t* r = row.getDataPtr();
    store.storeId = r->SIDBStoreId;
    // A null name becomes empty, and kmstrcpy is given the size of store.storeName as its limit.
    kmstrcpy(store.storeName, r->SIDBStoreName ? r->SIDBStoreName : "", sizeof store.storeName);
    store.flags = r->flags;
    return succeed();
}

int IDXSIDBStoreDB::setFlagsForSIDBStore(int storeId, int flags, DBtran* tran)
{
    IdxSIDBStoreRow row(tran);
    row.setWhere("SIDBStoreId = %d", storeId);
    // The where clause limits the update to that one store's row.
    const int rc = row.rowUpdate("flags = %d", flags);
    return rc != 0 ? fail(rc, DBtable::getErrorStr(rc)) : succeed();
}

int IDXSIDBSubStoreDB::getSIDBSubStoresToBackupOnMA(int maClientId, long long, std::vector<int>& subStoreIds,
                                                     int& count, DBtran* tran)
{
    // Outputs are reset first, so on any failure they read empty with count 0.
    subStoreIds.clear();
    count = 0;
    IdxSIDBSubStoreRow row(tran);
    row.setIsolationType(4);
    // A sub-store is due when its last deduplication-database backup is older than its store's
    // lastSnapTime. For example, lastDDBBackupTime 1000 with lastSnapTime 1500 selects it, while
    // 1500 with 1500 does not.
    row.setWhere("ClientId = %d AND lastDDBBackupTime < (SELECT s.lastSnapTime FROM IdxSIDBStore s "
                 "WHERE s.SIDBStoreId = IdxSIDBSubStore.SIDBStoreId)",
                 maClientId);
    const int rc = kmdb::forEachRow(row, [&](const auto& subStore) { subStoreIds.push_back(subStore.SubStoreId); });
    if (rc != DB_NO_DATA) {
        subStoreIds.clear();
        return fail(rc, DBtable::getErrorStr(rc));
    }
    // count is set only after a full scan, as the size of the list.
    count = static_cast<int>(subStoreIds.size());
    return succeed();
}

int KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForDDB(const std::string&, int zorbitId, long long jobId, DBtran* tran)
{
    // The local transaction is started only when the caller passes none; t then points at
    // whichever transaction is used.
    DBtran own(false);
    DBtran* t = tran;
    if (t == nullptr) {
        const int rc = own.startTran();
        if (rc != 0)
            return fail(rc, DBtable::getErrorStr(rc));
        t = &own;
    }
    std::vector<int> stores;
    int rc;
    {
        JMMisc items(t);
        items.setWhere("jobId = %d AND zorbitId = %d AND itemType = %d", static_cast<int>(jobId), zorbitId,
                       kStoreItemType);
        rc = kmdb::forEachRow(items, [&](const JMMisc_t& item) { stores.push_back(item.intData); });
    }
    std::string error;
    // DB_NO_DATA marks the end of the items, so a job with no store items goes on with rc 0 and
    // writes nothing.
    if (rc == DB_NO_DATA) {
        rc = 0;
        error.clear();
    } else {
        error = DBtable::getErrorStr(rc);
    }
    // Every store is checked before any is written: a missing one writes nothing.
    for (size_t i = 0; rc == 0 && i < stores.size(); ++i) {
        IdxSIDBStoreRow store(t);
        store.setWhere("SIDBStoreId = %d", stores[i]);
        rc = getOneRow(&store, false, -1, 0);
        if (rc == DB_NO_DATA) {
            // A missing store stops the loop with this code and a message naming the store and the
            // job, for example store 12 for job 3400.
            rc = MMS2_ERROR_SIDB_STORE_NOT_FOUND;
            error = "No deduplication store " + std::to_string(stores[i]) + " for job " + std::to_string(jobId);
        } else if (rc != 0) {
            error = DBtable::getErrorStr(rc);
        }
    }
    // The time is taken once, in whole seconds (milliseconds / 1000), so every store of the job
    // gets the same lastSnapTime; for example, 5123 ms gives 5.
    const long long now = MDTime::getCurrentTimeInMSecs() / 1000;
    // Stops at the first failed update; earlier updates are undone only when this call owns the
    // transaction.
    for (size_t i = 0; rc == 0 && i < stores.size(); ++i) {
        IdxSIDBStoreRow store(t);
        store.setWhere("SIDBStoreId = %d", stores[i]);
        rc = store.rowUpdate("lastSnapTime = %lld, lastSnapJobId = %lld", now, jobId);
        if (rc != 0)
            error = DBtable::getErrorStr(rc);
    }
    // A caller's transaction is neither committed nor rolled back here; the caller decides.
    if (t == &own) {
        if (rc == 0) {
            rc = own.commitTran(false);
            if (rc != 0)
                error = DBtable::getErrorStr(rc);
        } else {
            // Rolled back on any failure, so a missing store or a failed update leaves no store
            // changed.
            own.rollbackTran();
        }
    }
    // error holds the text of whichever step set rc.
    return rc != 0 ? fail(rc, error) : succeed();
}
