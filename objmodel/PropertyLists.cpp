/*
 * Reads property rows of subclients, clients, instances and client agents into PropRow records,
 * and reads agent properties as numbers and flags. getPropRows picks the table from the owner and
 * filters it by owner id, an optional name and a point in time. getAgentPropRows covers every
 * agent entry of a client and application type. getAgentNumber builds on getAgentProp, and
 * getAgentFlag on getAgentNumber.
 */
#include "objmodel/PropertyLists.h"

#include "Db/Tbl/APP_InstanceProp.h"
#include "Db/Tbl/APP_OVUProp.h"
#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/db/DBResult.h"
#include "platform/db/TSqlAdapter.h"
#include "objmodel/ClientPropTable.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>

namespace kmobj {

namespace {

template <class Table>
int propRows(Table& table, std::vector<PropRow>& rows)
{
    // Rows come back in id order.
    table.setOrderBy("id");
    return readRows(table, [&](const auto& r) {
        PropRow row;
        row.id = r.id;
        row.name = r.attrName;
        row.type = r.attrType;
        // A null value is stored as empty text.
        row.value = r.attrVal ? r.attrVal : "";
        rows.push_back(std::move(row));
    });
}

template <class Table>
int ownerRows(unsigned long ownerId, const std::string& name, long long asOf, std::vector<PropRow>& rows, void* tran)
{
    Table table(asTran(tran));
    table.setWhere("componentNameId = %d", static_cast<int>(ownerId));
    // The name is escaped before it goes into the SQL text. An empty name selects every name.
    if (!name.empty())
        table.setCatWhere(" AND ", "attrName = '%s'", kmdb::escapeSqlText(name).c_str());
    // With asOf 0 only rows never replaced are read; otherwise rows created by asOf and not
    // replaced until after it. A row created at 100 and modified at 200 is read for asOf 150 but
    // not for asOf 200 or 0.
    if (asOf == 0)
        table.setCatWhere(" AND ", "modified = 0");
    else
        table.setCatWhere(" AND ", "created <= %lld AND (modified = 0 OR modified > %lld)", asOf, asOf);
    return propRows(table, rows);
}

}  // namespace

int getPropRows(PropOwner owner, unsigned long ownerId, const std::string& name, std::vector<PropRow>& rows,
                long long asOf, void* tran)
{
    switch (owner) {
    case PropOwner::Subclient:
        return ownerRows<APP_SubClientProp>(ownerId, name, asOf, rows, tran);
    case PropOwner::Client:
        return ownerRows<APP_ClientProp>(ownerId, name, asOf, rows, tran);
    case PropOwner::Instance:
        return ownerRows<APP_InstanceProp>(ownerId, name, asOf, rows, tran);
    default:
        break;
    }
    // The backup set table keeps no row ids or creation times.
    return KM_PROP_NOT_FOUND;
}

int getAgentPropRows(unsigned long clientId, unsigned long appTypeId, std::vector<PropRow>& rows, void* tran)
{
    APP_OVUProp table(asTran(tran));
    // The subquery takes every APP_OVUName id of that client and application type, and only
    // current rows are read.
    table.setWhere("componentNameId IN (SELECT id FROM APP_OVUName WHERE clientId = %d AND appTypeId = %d) "
                   "AND modified = 0",
                   static_cast<int>(clientId), static_cast<int>(appTypeId));
    return propRows(table, rows);
}

int getAgentNumber(unsigned long clientId, unsigned long appTypeId, const std::string& name, long long& value,
                   void* tran)
{
    std::string text;
    const int rc = getAgentProp(clientId, appTypeId, name, text, nullptr, tran);
    if (rc != 0)
        return rc;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a number. Empty text, "12a", "12 " and out-of-range values fail,
    // leaving value untouched; strtoll skips leading blanks, so " 12" passes.
    if (text.empty() || errno != 0 || *end != '\0')
        return KM_PROP_BAD_VALUE;
    value = v;
    return 0;
}

int getAgentFlag(unsigned long clientId, unsigned long appTypeId, const std::string& name, bool& value, void* tran)
{
    long long number = 0;
    const int rc = getAgentNumber(clientId, appTypeId, name, number, tran);
    // A missing property reads as false with 0. Any other failure, including KM_PROP_BAD_VALUE, is
    // returned.
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        return rc;
    // Any non-zero number, "-1" included, reads as true.
    value = number != 0;
    return 0;
}

}  // namespace kmobj
