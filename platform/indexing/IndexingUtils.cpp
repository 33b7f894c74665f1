/*
 * Caches the index servers read from IdxDbInfo per database key in a map guarded by a mutex, and
 * reads a backup set's per-subclient setting. Database failures from either become negative
 * CFeError codes carrying the database's detail text.
 */
#include "platform/indexing/IndexingUtils.h"

#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"
#include "platform/db/ServiceQuery.h"

#include <cstdlib>

namespace I2 {
namespace Utils {

namespace {

// Negates the database code, so IsError holds for a positive database code.
CFeError failure(int rc) { return CFeError(-rc, kmdb::lastErrorDetail(rc)); }

}  // namespace

IdxDbInfoCache* IdxDbInfoCache::Instance()
{
    // A function-local static, built once on first use.
    static IdxDbInfoCache cache;
    return &cache;
}

CFeError IdxDbInfoCache::FetchOrSetIdxSrvrForDb(const std::string& key, const std::string&, int, const std::string&,
                                                std::vector<IdxSrvrInfo>& records)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto kept = m_records.find(key);
        if (kept != m_records.end()) {
            records = kept->second;
            return CFeError();
        }
    }
    // Read without the lock held: two threads asking for one new key both
    // read, and the first answer kept is the one every later call gets.
    std::vector<IdxSrvrInfo> read;
    const int rc = kmdb::serviceRead(
        "IdxDbInfo", "SELECT serverName, engineType, dbPath FROM IdxDbInfo WHERE dbKey = ?1 ORDER BY rowid", {key},
        [&](const kmdb::ServiceRow& row) {
            const std::string server = row.text(0);
            IdxSrvrInfo* record = nullptr;
            // Rows of one server merge into one record that collects engine types, and the path
            // comes from that server's first row. For example, rows (A,1,p), (B,2,q), (A,3,p) give
            // A{1,3} and B{2}.
            for (IdxSrvrInfo& r : read)
                if (r.server == server)
                    record = &r;
            if (record == nullptr) {
                read.push_back(IdxSrvrInfo{server, {}, row.text(2)});
                record = &read.back();
            }
            record->engineTypes.push_back(static_cast<App::IdxDbEngineType>(row.integer(1)));
        });
    // DB_NO_DATA counts as no rows, not as a failure.
    if (rc != DB_OK && rc != DB_NO_DATA)
        return failure(rc);
    std::lock_guard<std::mutex> hold(m_lock);
    // emplace keeps an entry another thread stored first, and records receives that kept entry. An
    // empty answer is not cached.
    if (!read.empty())
        records = m_records.emplace(key, std::move(read)).first->second;
    else
        records.clear();
    return CFeError();
}

void IdxDbInfoCache::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_records.clear();
}

TarvexServeCallHelper* TarvexServeCallHelper::Instance(bool)
{
    static TarvexServeCallHelper helper;
    return &helper;
}

CFeError TarvexServeCallHelper::IsIdxDbPerSubclient(const std::string& backupSetGuid, bool& perSubclient, bool)
{
    std::string value;
    // The newest current row of the setting is the one with the largest rowid.
    const int rc = kmdb::serviceRead("APP_BackupSetProp",
                                     "SELECT p.attrVal FROM APP_BackupSetProp p JOIN APP_BackupSetName b "
                                     "ON b.id = p.componentNameId WHERE b.GUID = ?1 "
                                     "AND p.attrName = 'Index Database Per Subclient' AND p.modified = 0 "
                                     "ORDER BY p.rowid DESC LIMIT 1",
                                     {backupSetGuid}, [&](const kmdb::ServiceRow& row) { value = row.text(0); });
    if (rc != DB_OK && rc != DB_NO_DATA)
        return failure(rc);
    // "1" gives true; "0", a non-numeric text or a missing row gives false. On an error
    // perSubclient is left untouched.
    perSubclient = rc == DB_OK && std::strtol(value.c_str(), nullptr, 10) != 0;
    return CFeError();
}

}  // namespace Utils
}  // namespace I2
