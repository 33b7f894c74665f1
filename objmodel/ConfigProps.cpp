/*
 * Reads and writes the properties of subclients, clients, instances and backup sets, each kept in
 * its own property table, through templates that a switch on PropOwner picks. A read takes the
 * newest row with modified = 0 for the owner and name. A write stamps that row's modified with the
 * current seconds and inserts a new current row, either on the caller's transaction or on one
 * started here and committed or rolled back at the end. Number and flag reads parse the stored
 * text, and number writes store decimal text of integer type. The backup set table is defined
 * here; it has no id or created column, so it is ordered by rowid and is never stamped with a
 * creation time.
 */
#include "objmodel/ConfigProps.h"

#include "Db/KMDBFamily.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/APP_InstanceProp.h"
#include "Db/Tbl/APP_OVUProp.h"
#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/db/TSqlAdapter.h"
#include "objmodel/ClientPropTable.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/PropertyLists.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/strings/KmString.h"
#include "platform/time/MDTime.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

// The backup set property table is ours as well
// (source/schema/configuration/APP_BackupSetProp.sql): the property layout
// without a row id or a creation time.
#define APP_BackupSetProp_COLUMNS(COL) \
    COL(componentNameId, i)           \
    COL(attrName, s, 2049)            \
    COL(attrType, i)                  \
    COL(attrVal, S)                   \
    COL(modified, x)

KMDB_ROW_STRUCT(APP_BackupSetProp, APP_BackupSetProp_COLUMNS, KMDB_COPY_NONE);

struct APP_BackupSetProp_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_BackupSetProp);
    static constexpr const char* name = "APP_BackupSetProp";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ConfigProps";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "componentNameId, attrName, attrType, attrVal, modified";
    static constexpr const char* structDef = "i|s2049|i|s|x|";
};
KMDB_SCHEMA_CLASS(APP_BackupSetProp);

class APP_BackupSetProp : public KMDBTable<APP_BackupSetProp_def, APP_BackupSetProp_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace kmobj {

namespace {

// Owner ids are formatted with %d, so callers cast them to int. Names pass through escapeSqlText
// before they go inside the quotes.
const char* const kCurrentWhere = "componentNameId = %d AND attrName = '%s' AND modified = 0";

// The division truncates: 5999 ms gives 5 seconds.
long long nowSeconds() { return MDTime::getCurrentTimeInMSecs() / 1000; }

// The backup set table has no row id; its rows come in the order they were added.
template <class Table>
const char* newestFirst()
{
    return "id DESC";
}
template <>
const char* newestFirst<APP_BackupSetProp>()
{
    return "rowid DESC";
}

template <class Row>
void stampCreated(Row& row, long long now)
{
    row.created = now;
}
// This non-template overload wins for backup set rows, which have no created column, so those rows
// get no creation time.
void stampCreated(APP_BackupSetProp_t&, long long) {}

template <class Table>
int readCurrent(unsigned long ownerId, const std::string& name, std::string& value, void* tran)
{
    Table table(asTran(tran));
    table.setWhere(kCurrentWhere, static_cast<int>(ownerId), kmdb::escapeSqlText(name).c_str());
    // Should two current rows ever exist, the newest answers.
    table.setOrderBy(newestFirst<Table>());
    // Together with the newest-first order, only one current row is read even when several exist.
    table.setTop(1);
    const int rc = readOneRow(table);
    if (rc == DB_NO_DATA)
        return KM_PROP_NOT_FOUND;
    // A null attrVal reads as an empty string. On KM_PROP_NOT_FOUND or a database error, value
    // keeps what the caller passed.
    if (rc == 0)
        value = table.getDataPtr()->attrVal ? table.getDataPtr()->attrVal : "";
    return rc;
}

// A backup set's value as it stood at asOf. The table keeps no creation
// time, but a change stamps the row it replaces, so the first row (in the
// order they were added) still current after asOf is the one current then.
int backupSetPropAsOf(unsigned long ownerId, const std::string& name, std::string& value, long long asOf, void* tran)
{
    APP_BackupSetProp table(asTran(tran));
    // Matches the current row and every row replaced after asOf. Example: row A replaced at 100,
    // row B replaced at 200, row C current, asOf 150. B and C match, and B, the earlier in rowid
    // order, answers.
    table.setWhere("componentNameId = %d AND attrName = '%s' AND (modified = 0 OR modified > %lld)",
                   static_cast<int>(ownerId), kmdb::escapeSqlText(name).c_str(), asOf);
    table.setOrderBy("rowid");
    table.setTop(1);
    const int rc = readOneRow(table);
    if (rc == DB_NO_DATA)
        return KM_PROP_NOT_FOUND;
    if (rc == 0)
        value = table.getDataPtr()->attrVal ? table.getDataPtr()->attrVal : "";
    return rc;
}

// Stamps the current row (if any) with the time of the change, then adds the
// new current row unless this is a removal; on the caller's transaction, or
// as one unit of its own.
template <class Table>
int writeCurrent(unsigned long ownerId, const std::string& name, const int* type, const std::string* value,
                 void* tran)
{
    // Only started when the caller gave no transaction; otherwise it stays unused.
    DBtran own(false);
    DBtran* t = asTran(tran);
    if (!t) {
        const int rc = own.startTran();
        if (rc != 0)
            return rc;
        t = &own;
    }
    const long long now = nowSeconds();
    int rc;
    {
        Table current(t);
        current.setWhere(kCurrentWhere, static_cast<int>(ownerId), kmdb::escapeSqlText(name).c_str());
        // Stamps every current row of this owner and name, so duplicates are all ended together.
        rc = current.rowUpdate("modified = %lld", now);
        // DB_NO_DATA means there was no current row, as on a first set or on removing an absent
        // property, so it is not a failure.
        if (rc == DB_NO_DATA)
            rc = 0;
    }
    // Only removeProp passes a null value, and a removal stops here after the stamp.
    if (rc == 0 && value) {
        Table row(t);
        auto* r = row.getDataPtr();
        r->componentNameId = static_cast<int>(ownerId);
        kmstrcpy(r->attrName, name.c_str(), sizeof r->attrName);
        r->attrType = *type;
        char* text = const_cast<char*>(value->c_str());
        kmdb::copy(r->attrVal, text);
        stampCreated(*r, now);
        // The stamp above and created use the same now, so the replaced row's modified equals the
        // new row's created.
        r->modified = 0;
        rc = row.rowInsert(true);
    }
    // Only a transaction started here is committed or rolled back. On the caller's transaction a
    // failed insert leaves the stamp in place until the caller ends it.
    if (t == &own) {
        if (rc == 0)
            rc = own.commitTran(false);
        else
            own.rollbackTran();
    }
    return rc;
}

int writeFor(PropOwner owner, unsigned long ownerId, const std::string& name, const int* type,
             const std::string* value, void* tran)
{
    // Client and any value outside the enum fall through to the client table.
    switch (owner) {
    case PropOwner::Subclient:
        return writeCurrent<APP_SubClientProp>(ownerId, name, type, value, tran);
    case PropOwner::Instance:
        return writeCurrent<APP_InstanceProp>(ownerId, name, type, value, tran);
    case PropOwner::BackupSet:
        return writeCurrent<APP_BackupSetProp>(ownerId, name, type, value, tran);
    case PropOwner::Client:
        break;
    }
    return writeCurrent<APP_ClientProp>(ownerId, name, type, value, tran);
}

// Base 10, and the whole text must be consumed. "12 " and "" give KM_PROP_BAD_VALUE, as does an
// out-of-range number (errno ERANGE). Leading blanks are accepted by strtoll. On failure, value is
// left as it was.
int toNumber(const std::string& text, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || (end && *end != '\0'))
        return KM_PROP_BAD_VALUE;
    value = v;
    return 0;
}

}  // namespace

int getProp(PropOwner owner, unsigned long ownerId, const std::string& name, std::string& value, void* tran)
{
    switch (owner) {
    case PropOwner::Subclient:
        return readCurrent<APP_SubClientProp>(ownerId, name, value, tran);
    case PropOwner::Instance:
        return readCurrent<APP_InstanceProp>(ownerId, name, value, tran);
    case PropOwner::BackupSet:
        return readCurrent<APP_BackupSetProp>(ownerId, name, value, tran);
    case PropOwner::Client:
        break;
    }
    return readCurrent<APP_ClientProp>(ownerId, name, value, tran);
}

int getPropAsOf(PropOwner owner, unsigned long ownerId, const std::string& name, std::string& value, long long asOf,
                void* tran)
{
    if (asOf == 0)
        return getProp(owner, ownerId, name, value, tran);
    // Backup set rows have no creation time, so they take the rowid-ordered path.
    if (owner == PropOwner::BackupSet)
        return backupSetPropAsOf(ownerId, name, value, asOf, tran);
    // The newest of the rows current then.
    std::vector<PropRow> rows;
    const int rc = getPropRows(owner, ownerId, name, rows, asOf, tran);
    if (rc != 0)
        return rc;
    if (rows.empty())
        return KM_PROP_NOT_FOUND;
    // The last entry of rows is taken as the newest current at asOf.
    value = rows.back().value;
    return 0;
}

int getProp(PropOwner owner, unsigned long ownerId, const std::string& name, long long& value, void* tran)
{
    std::string text;
    const int rc = getProp(owner, ownerId, name, text, tran);
    // KM_PROP_NOT_FOUND passes through unchanged, and a stored "abc" becomes KM_PROP_BAD_VALUE.
    return rc != 0 ? rc : toNumber(text, value);
}

int getPropAsOf(PropOwner owner, unsigned long ownerId, const std::string& name, long long& value, long long asOf,
                void* tran)
{
    std::string text;
    const int rc = getPropAsOf(owner, ownerId, name, text, asOf, tran);
    return rc != 0 ? rc : toNumber(text, value);
}

int getFlagProp(PropOwner owner, unsigned long ownerId, const std::string& name, bool& value, void* tran)
{
    long long number = 0;
    const int rc = getProp(owner, ownerId, name, number, tran);
    // A missing property counts as 0 and returns 0. A stored text that is not a number still
    // returns KM_PROP_BAD_VALUE and leaves value untouched. "0" gives false; "2" and "-1" give
    // true.
    if (rc != 0 && rc != KM_PROP_NOT_FOUND)
        return rc;
    value = number != 0;
    return 0;
}

int setProp(PropOwner owner, unsigned long ownerId, const std::string& name, int type, const std::string& value,
            void* tran)
{
    return writeFor(owner, ownerId, name, &type, &value, tran);
}

int setProp(PropOwner owner, unsigned long ownerId, const std::string& name, long long value, void* tran)
{
    // 512 is stored as "512" with PROP_TYPE_INTEGER.
    return setProp(owner, ownerId, name, PROP_TYPE_INTEGER, std::to_string(value), tran);
}

int removeProp(PropOwner owner, unsigned long ownerId, const std::string& name, void* tran)
{
    // Null type and value make writeCurrent only stamp the current row.
    return writeFor(owner, ownerId, name, nullptr, nullptr, tran);
}

int getAgentProp(unsigned long clientId, unsigned long appTypeId, const std::string& name, std::string& value,
                 long long* created, void* tran)
{
    APP_OVUProp prop(asTran(tran));
    // Covers every component of that client and agent type, and the newest current row among them
    // answers.
    prop.setWhere("componentNameId IN (SELECT id FROM APP_OVUName WHERE clientId = %d AND appTypeId = %d) "
                  "AND attrName = '%s' AND modified = 0",
                  static_cast<int>(clientId), static_cast<int>(appTypeId), kmdb::escapeSqlText(name).c_str());
    prop.setOrderBy("id DESC");
    prop.setTop(1);
    const int rc = readOneRow(prop);
    if (rc == DB_NO_DATA)
        return KM_PROP_NOT_FOUND;
    if (rc == 0) {
        value = prop.getDataPtr()->attrVal ? prop.getDataPtr()->attrVal : "";
        if (created)
            *created = prop.getDataPtr()->created;
    }
    return rc;
}

int subclientExists(unsigned long subclientId, void* tran)
{
    APP_Application app(asTran(tran));
    app.setWhere("id = %d", static_cast<int>(subclientId));
    const int rc = readOneRow(app);
    // 0 when the row exists. A missing row becomes KM_PROP_NOT_FOUND.
    return rc == DB_NO_DATA ? KM_PROP_NOT_FOUND : rc;
}

int clientExists(unsigned long clientId, void* tran)
{
    APP_Client client(asTran(tran));
    client.setWhere("id = %d", static_cast<int>(clientId));
    const int rc = readOneRow(client);
    return rc == DB_NO_DATA ? KM_PROP_NOT_FOUND : rc;
}

}  // namespace kmobj
