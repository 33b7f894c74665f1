// Deduplication stores of jobs and media agents, the stores' pruning flag,
// the simplified DV2 switch and the media-inventory clean-up of a job.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMAppMgr.h"
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/MMInventoryParams.h"
#include "jobmanager/JMLogTags.h"
#include "objmodel/DedupStores.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/mm/MMConfigsDB.h"
#include "platform/msg/Messages.h"
#include "platform/strings/LongHalves.h"

#include <string>
#include <vector>

namespace {

// Item type of the JMMisc rows that hold a job's store text, used both to find and to insert them.
constexpr int kStoreItemType = 25;
constexpr int kPruningFlag = 0x20000000;
// The complement of kPruningFlag: ANDing with it clears only that bit and keeps every other flag.
constexpr int kClearPruningMask = static_cast<int>(0xDFFFFFFFu);
constexpr const char* kDV2Simplified = "MMS2_RUN_DV2_SIMPLIFIED";

}  // namespace

// Returns -1 if the job's XML blob cannot be read, is empty or does not parse; otherwise it
// returns the store call's code. flag is only ever set to true, and only when that call fails with
// MMS2_ERROR_SIDB_STORE_NOT_FOUND, so the caller must initialise it.
int KMManageDBForJM::updateLastSnapTimeForDDBStores(unsigned long zorbitId, long long jobId, bool& flag, DBtran* tran)
{
    const char* tag = "updateLastSnapTimeForDDBStores";
    std::string xml;
    if (!getXmlBlobForJob(jobId, xml, static_cast<int>(zorbitId), tran)) {
        m_event.DebugJob(tag, jobId, "getXmlBlobForJob failed");
        return -1;
    }
    if (xml.empty()) {
        m_event.DebugJob(tag, jobId, "Invalid XML blob.");
        return -1;
    }
    // Only a check: the text itself is handed on.
    JobManager::BkpJobDetailsXml details;
    if (details.unserialize(xml) != WXMSG_OK) {
        m_event.DebugJob(tag, jobId, "Unable to unserialize xml[%s]", xml.c_str());
        return -1;
    }
    // A zero zorbit id becomes the default zorbit only for the store update; the blob read above
    // was given the raw value.
    const int zorbit = zorbitId == 0 ? JMAppMgr::getDefaultZorbitID() : static_cast<int>(zorbitId);
    m_event.DebugJob(3, tag, jobId, "Calling KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForStores(). sXMLBlob [%s]",
                     xml.c_str());
    KMMMDBIdxSIDBStoreInfo stores;
    const int rc = stores.setLastSnapTimeForDDB(xml, zorbit, jobId, tran);
    if (rc != 0) {
        if (stores.getErrorCode() == MMS2_ERROR_SIDB_STORE_NOT_FOUND)
            flag = true;
        m_event.DebugJob(tag, jobId,
                         "KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForStores() failed with  ErrorCode [%d] retCode [%d]",
                         stores.getErrorCode(), rc);
    }
    return rc;
}

// A failed sub-store lookup answers true, so an error never reports that no backup is needed. Only
// the count is used; the id list is discarded.
bool KMManageDBForJM::doesMANeedDDBBackup(const int& maClientId, DBtran* tran, long long jobId)
{
    const char* tag = "doesMANeedDDBBackup";
    MMDebug debug;
    IDXSIDBSubStoreDB subStores(debug);
    m_event.DebugJob(5, tag, jobId,
                     "Calling IDXSIDBSubStoreDB::getSIDBSubStoresToBackupOnMA() with nMAClientID [%d]", maClientId);
    std::vector<int> list;
    int count = 0;
    const int rc = subStores.getSIDBSubStoresToBackupOnMA(maClientId, jobId, list, count, tran);
    if (rc != 0) {
        m_event.DebugJob(tag, jobId, "IDXSIDBSubStoreDB::getSIDBSubStoresToBackupOnMA() failed with  ErrorCode [%d]",
                         rc);
        return true;
    }
    return count != 0;
}

// Upsert keyed on job, zorbit and item type: it inserts a new row when none exists and otherwise
// overwrites intData and data of the found row.
bool KMManageDBForJM::updateSIDBStoreInfo(long long jobId, int storeId, std::string storeText, DBtran* tran,
                                          unsigned long zorbitId)
{
    if (storeText.find('\0') != std::string::npos)
        return false; // a new row holds a C text: a NUL would cut it short there
    JMMisc item(tran);
    // The job id is narrowed to int before widening, so only its low 32 bits are compared; for
    // example 2^32+5 matches rows stored as 5.
    item.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d", static_cast<long>(static_cast<int>(jobId)),
                  static_cast<long>(zorbitId), kStoreItemType);
    int rc = getOneRow(&item, false, -1, 0);
    if (rc == DB_NO_DATA)
        return insertOneRowInJMMiscTable(jobId, kStoreItemType, 0, storeId, storeText.c_str(), tran, zorbitId) == 0;
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to lookup database row for SIDB Store in table [JMMisc], Error [%s].",
                         error.c_str());
        return false;
    }
    // The caller's text lands between quotes: escaped, so that it stays one value.
    rc = item.rowUpdate("intData = %d, data='%s'", storeId, kmdb::escapeSqlText(storeText).c_str());
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to update a database row for SIDB Store in table [JMMisc], Error [%s].",
                         error.c_str());
        return false;
    }
    return true;
}

namespace {

// Reads the store's flags word; false (logged with the method's name as tag)
// when the store id is 0 or the store cannot be read.
bool readStoreFlags(EvEvent& event, const char* method, long long jobId, int storeId, IDXSIDBStoreDB& stores,
                    IdxSIDBStore_t& store, DBtran* tran)
{
    // This early failure logs with kDbTag and job id 0, not with the method name and job id used
    // for the getInfo failure.
    if (storeId == 0) {
        event.DebugJob(kDbTag, 0, "Invalid SIDBStoreId passed to get pruning flag.");
        return false;
    }
    const int rc = stores.getInfo(storeId, store, tran);
    if (rc != 0) {
        event.DebugJob(method, jobId, "IDXSIDBStoreDB::getInfo() failed with  ErrorCode [%d]", rc);
        return false;
    }
    return true;
}

bool writeStoreFlags(EvEvent& event, const char* method, long long jobId, int storeId, int flags,
                     IDXSIDBStoreDB& stores, DBtran* tran)
{
    const int rc = stores.setFlagsForSIDBStore(storeId, flags, tran);
    if (rc != 0) {
        event.DebugJob(method, jobId, "IDXSIDBStoreDB::setFlagsForSIDBStore() failed with  ErrorCode [%d]", rc);
        return false;
    }
    return true;
}

}  // namespace

// Returns true only when the bit was set and the write succeeded; for example flags 0x20000003 are
// written back as 0x00000003. An already clear bit and a read failure both return false, so the
// caller cannot tell them apart.
bool KMManageDBForJM::disablePruningFlagForSIDBStoreIfSet(long long jobId, int storeId, DBtran* tran)
{
    const char* method = "disablePruningFlagForSIDBStoreIfSet";
    MMDebug debug;
    IDXSIDBStoreDB stores(debug);
    IdxSIDBStore_t store;
    if (!readStoreFlags(m_event, method, jobId, storeId, stores, store, tran))
        return false;
    if ((store.flags & kPruningFlag) == 0)
        return false;
    return writeStoreFlags(m_event, method, jobId, storeId, store.flags & kClearPruningMask, stores, tran);
}

// Unlike the disable path, this writes the flags even when the bit is already set.
bool KMManageDBForJM::enablePruningFlagForSIDBStore(long long jobId, int storeId, DBtran* tran)
{
    const char* method = "enablePruningFlagForSIDBStore";
    MMDebug debug;
    IDXSIDBStoreDB stores(debug);
    IdxSIDBStore_t store;
    if (!readStoreFlags(m_event, method, jobId, storeId, stores, store, tran))
        return false;
    return writeStoreFlags(m_event, method, jobId, storeId, store.flags | kPruningFlag, stores, tran);
}

bool KMManageDBForJM::isDV2SimplifiedEnabled()
{
    MMDebug debug;
    MMConfigsDB configs(debug);
    int value = 0;
    // The null argument is passed as the transaction-like last parameter, so this read does not
    // join a caller's transaction.
    const int rc = configs.getConfigParamValue(kDV2Simplified, value, nullptr);
    if (rc != 0) {
        // When the config cannot be read, the answer defaults to enabled.
        value = 1;
        m_event.Debug(kDbTag,
                      "Unable to get MM config [MMS2_RUN_DV2_SIMPLIFIED], return code [%d]. Defaulting to [%d].",
                      rc, value);
    }
    // Only an exact 1 counts; a stored 2 reads as disabled.
    return value == 1;
}

bool KMManageDBForJM::deleteSearchInventoryJob(long long sourceJobId, DBtran* tran)
{
    long high = 0, low = 0;
    // The 64-bit source job id is split into the two halves that the OrigJobId_l and OrigJobId_h
    // columns hold.
    dLongToLongDB(sourceJobId, high, low);
    MMInventoryParams params(tran);
    params.setWhere("OrigJobId_l = %ld AND OrigJobId_h = %ld", low, high);
    const int rc = params.rowDelete();
    // Deleting nothing (DB_NO_DATA) counts as success, so repeating the clean-up for a job is
    // harmless.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob("JobSvr Obj", sourceJobId, "Failed to delete rows from MMS2InventoryParams table for source job id");
    return false;
}
