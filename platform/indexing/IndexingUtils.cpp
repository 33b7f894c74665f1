#include "platform/indexing/IndexingUtils.h"

#include "platform/db/Connection.h"
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"

#include <cstdlib>
#include <functional>

namespace I2 {
namespace Utils {

namespace {

// Runs sql with one text bound, row by row; 0 or the database code.
int readRows(const std::string& sql, const std::string& bound, const std::function<void(sqlite3_stmt*)>& row)
{
    int rc = DB_OK;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    if (!conn)
        return rc;
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    sqlite3_bind_text(stmt, 1, bound.c_str(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
    int src = SQLITE_ROW;
    while ((src = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    rc = src == SQLITE_DONE ? DB_OK : kmdb::mapSqliteResult(src, conn->db());
    conn->checkin(sql, stmt);
    return rc;
}

std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

CFeError failure(int rc) { return CFeError(-rc, kmdb::lastErrorDetail(rc)); }

}  // namespace

IdxDbInfoCache* IdxDbInfoCache::Instance()
{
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
    const int rc = readRows("SELECT serverName, engineType, dbPath FROM IdxDbInfo WHERE dbKey = ?1 ORDER BY rowid", key,
                            [&](sqlite3_stmt* stmt) {
                                const std::string server = columnText(stmt, 0);
                                IdxSrvrInfo* record = nullptr;
                                for (IdxSrvrInfo& r : read)
                                    if (r.server == server)
                                        record = &r;
                                if (record == nullptr) {
                                    read.push_back(IdxSrvrInfo{server, {}, columnText(stmt, 2)});
                                    record = &read.back();
                                }
                                record->engineTypes.push_back(static_cast<App::IdxDbEngineType>(sqlite3_column_int(stmt, 1)));
                            });
    if (rc != DB_OK)
        return failure(rc);
    std::lock_guard<std::mutex> hold(m_lock);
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
    bool found = false;
    // The newest current row of the setting is the one with the largest rowid.
    const int rc = readRows("SELECT p.attrVal FROM APP_BackupSetProp p JOIN APP_BackupSetName b ON b.id = "
                            "p.componentNameId WHERE b.GUID = ?1 AND p.attrName = 'Index Database Per Subclient' "
                            "AND p.modified = 0 ORDER BY p.rowid DESC LIMIT 1",
                            backupSetGuid, [&](sqlite3_stmt* stmt) {
                                value = columnText(stmt, 0);
                                found = true;
                            });
    if (rc != DB_OK)
        return failure(rc);
    perSubclient = found && std::strtol(value.c_str(), nullptr, 10) != 0;
    return CFeError();
}

}  // namespace Utils
}  // namespace I2
