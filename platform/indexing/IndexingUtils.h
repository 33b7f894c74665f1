#pragma once
// Indexing utilities: the process-wide cache of the index servers that hold
// an index database, and the question to the central server that tells
// whether a backup set's index databases are kept per subclient. Both read
// the central database (IdxDbInfo, APP_BackupSetName, APP_BackupSetProp)
// on the calling thread's connection.
#include "platform/error/CFeError.h"
#include "platform/records/ObjectRecords.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace I2 {
namespace Utils {

class IdxDbInfoCache {
public:
    static IdxDbInfoCache* Instance();

    // The servers of the index database named by key (IdxSrvrInfo:
    // platform/records/ObjectRecords.h; text2 where the server keeps it), in
    // the order the database lists them: from the cache, or read (IdxDbInfo rows of that
    // key) and kept. secondKey, agentType and clientName narrow nothing
    // here. A key the database does not know gives no record and is not
    // kept, so that a later answer is seen. An error (negative code) when the
    // database cannot be read.
    CFeError FetchOrSetIdxSrvrForDb(const std::string& key, const std::string& secondKey, int agentType,
                                    const std::string& clientName, std::vector<IdxSrvrInfo>& records);
    // Forgets every kept answer (the database changed under it).
    void Clear();

private:
    IdxDbInfoCache() = default;
    std::mutex m_lock;
    std::map<std::string, std::vector<IdxSrvrInfo>> m_records;
};

class TarvexServeCallHelper {
public:
    static TarvexServeCallHelper* Instance(bool refresh);

    // Whether the backup set of that GUID keeps its index databases per
    // subclient: its setting "Index Database Per Subclient" (non-zero: yes;
    // never set: no). perSubclient is written on success only; value is the
    // answer the caller takes as yes and is accepted as callers pass it. An
    // error (negative code) when the setting cannot be read.
    CFeError IsIdxDbPerSubclient(const std::string& backupSetGuid, bool& perSubclient, bool value);

private:
    TarvexServeCallHelper() = default;
};

}  // namespace Utils
}  // namespace I2
