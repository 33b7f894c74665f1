#include "platform/mm/MMConfigsDB.h"

#include "platform/db/Connection.h"
#include "platform/db/DBResult.h"
#include "platform/db/Errors.h"

int MMConfigsDB::getConfigParamValue(const std::string& name, int& value, DBtran*)
{
    int rc = DB_OK;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    if (!conn)
        return rc;
    const std::string sql = "SELECT nValue FROM MMConfigs WHERE name = ?1";
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    sqlite3_bind_text(stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int src = sqlite3_step(stmt);
    if (src == SQLITE_ROW) {
        value = sqlite3_column_int(stmt, 0);
        rc = DB_OK;
    } else {
        rc = src == SQLITE_DONE ? DB_NO_DATA : kmdb::mapSqliteResult(src, conn->db());
    }
    conn->checkin(sql, stmt);
    return rc;
}
