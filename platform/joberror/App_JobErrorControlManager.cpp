/*
 * Reads the job error rules of one rule name that apply to an entity and an operation type. It
 * returns them as compact XML with one Rule element per row under a root that carries the name.
 */
#include "platform/joberror/App_JobErrorControlManager.h"

#include "platform/db/Errors.h"
#include "platform/db/ServiceQuery.h"

#include <pugixml.hpp>

#include <sstream>

int App_JobErrorControlManager::getJobErrorRules(const std::string& ruleName, unsigned long entityId,
                                                 std::string& rules, int opType)
{
    // A row with 0 matches any entity or operation type. Specific entities sort first, then
    // specific types, then id. For entity 7 and type 3, the order is (7,3), (7,0), (0,3), (0,0).
    static const std::string sql =
        "SELECT entityId, opType, errorCode, decision FROM APP_JobErrorRule "
        "WHERE ruleName = ?1 AND entityId IN (0, ?2) AND opType IN (0, ?3) "
        "ORDER BY entityId <> 0 DESC, opType <> 0 DESC, id";
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("JobErrorRules");
    root.append_attribute("name") = ruleName.c_str();
    const int rc = kmdb::serviceRead("APP_JobErrorRule", sql,
                                     {ruleName, static_cast<long long>(entityId), static_cast<long long>(opType)},
                                     [&](const kmdb::ServiceRow& row) {
                                         pugi::xml_node rule = root.append_child("Rule");
                                         rule.append_attribute("entityId") = row.integer(0);
                                         rule.append_attribute("opType") = static_cast<int>(row.integer(1));
                                         rule.append_attribute("errorCode") = row.integer(2);
                                         rule.append_attribute("decision") = static_cast<int>(row.integer(3));
                                     });
    // On failure the detail goes to m_error and rules is left untouched.
    if (rc != DB_OK && rc != DB_NO_DATA) {
        m_error = kmdb::lastErrorDetail(rc);
        return rc;
    }
    std::ostringstream out;
    // Written on one line without a declaration. No rows gives only the root element with its name
    // attribute.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    rules = out.str();
    return DB_OK;
}
