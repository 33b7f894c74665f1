#include "platform/joberror/App_JobErrorControlManager.h"

#include "platform/db/Connection.h"

#include <pugixml.hpp>

#include <sstream>

int App_JobErrorControlManager::getJobErrorRules(const std::string& ruleName, unsigned long entityId,
                                                 std::string& rules, int opType)
{
    static const std::string sql =
        "SELECT entityId, opType, errorCode, decision FROM APP_JobErrorRule "
        "WHERE ruleName = ?1 AND entityId IN (0, ?2) AND opType IN (0, ?3) "
        "ORDER BY entityId <> 0 DESC, opType <> 0 DESC, id";
    int rc = DB_OK;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    if (!conn) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc != DB_OK) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    sqlite3_bind_text(stmt, 1, ruleName.c_str(), static_cast<int>(ruleName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(entityId));
    sqlite3_bind_int(stmt, 3, opType);

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("JobErrorRules");
    root.append_attribute("name") = ruleName.c_str();
    for (;;) {
        const int src = sqlite3_step(stmt);
        if (src == SQLITE_DONE)
            break;
        if (src != SQLITE_ROW) {
            rc = kmdb::mapSqliteResult(src, conn->db());
            break;
        }
        pugi::xml_node rule = root.append_child("Rule");
        rule.append_attribute("entityId") = static_cast<long long>(sqlite3_column_int64(stmt, 0));
        rule.append_attribute("opType") = sqlite3_column_int(stmt, 1);
        rule.append_attribute("errorCode") = static_cast<long long>(sqlite3_column_int64(stmt, 2));
        rule.append_attribute("decision") = sqlite3_column_int(stmt, 3);
    }
    conn->checkin(sql, stmt);
    if (rc != DB_OK) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    rules = out.str();
    return DB_OK;
}
