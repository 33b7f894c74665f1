#pragma once
// The media manager's readers and writers of deduplication (SIDB) stores, as
// the job manager calls them: store records and their flags word
// (IdxSIDBStore), the sub-stores hosted by a media agent (IdxSIDBSubStore)
// and the last snapshot time of the stores a job wrote to. Each reports
// through its result and keeps the error of its last call (MMS2BaseError).
#include "platform/nas/NasServices.h"
#include "platform/records/MediaRecords.h"

#include <string>
#include <vector>

class DBtran;

// The error code that a store-information call reports for a job whose
// deduplication store has no store record (a store that was deleted).
constexpr int MMS2_ERROR_SIDB_STORE_NOT_FOUND = 846;

class MMS2BaseError {
public:
    // The code of the last failed call: the database code, or
    // MMS2_ERROR_SIDB_STORE_NOT_FOUND; 0 after a call that succeeded.
    int getErrorCode() const { return m_errorCode; }
    const std::string& getErrorText() const { return m_errorText; }

protected:
    int fail(int code, const std::string& text);
    int succeed();

private:
    int m_errorCode = 0;
    std::string m_errorText;
};

class IDXSIDBStoreDB : public MMS2BaseError {
public:
    explicit IDXSIDBStoreDB(MMDebug& debug) : m_debug(debug) {}

    // 0 with the store's id, name and flags word in store; 100 (store
    // untouched) when there is no such store; else the database code.
    int getInfo(int storeId, IdxSIDBStore_t& store, DBtran* tran);
    // Writes the store's flags word: 0, 100 when there is no such store, else
    // the database code.
    int setFlagsForSIDBStore(int storeId, int flags, DBtran* tran);

private:
    MMDebug& m_debug;
};

class IDXSIDBSubStoreDB : public MMS2BaseError {
public:
    explicit IDXSIDBSubStoreDB(MMDebug& debug) : m_debug(debug) {}

    // The media agent's sub-stores whose deduplication database is due for
    // a backup (their store had a snapshot after the sub-store's last
    // backup), in id order, into subStoreIds (emptied first) with their
    // count. 0, also for none; else the database code (count 0). The job
    // only names the asker.
    int getSIDBSubStoresToBackupOnMA(int maClientId, long long jobId, std::vector<int>& subStoreIds, int& count,
                                     DBtran* tran);

private:
    MMDebug& m_debug;
};

class KMMMDBIdxSIDBStoreInfo : public MMS2BaseError {
public:
    KMMMDBIdxSIDBStoreInfo() = default;

    // Records the job as the last snapshot of the deduplication stores it
    // wrote to (its JMMisc items of type 25 under that zorbit): each store's
    // lastSnapTime becomes now (seconds) and lastSnapJobId the job. All or
    // nothing, on the caller's transaction or in one of its own. 0, also for
    // a job without a store; MMS2_ERROR_SIDB_STORE_NOT_FOUND (the error
    // code too) when a store of the job has no store record, nothing
    // written; else the database code. The job's details (xml) are taken as
    // given and not read.
    int setLastSnapTimeForDDB(const std::string& xml, int zorbitId, long long jobId, DBtran* tran);
};
