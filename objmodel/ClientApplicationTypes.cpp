// The agent types of a client: those of its applications, with the names the
// agent-type table gives them.
#include "objmodel/ClientApplicationList.h"

#include "Db/KMDBFamily.h"
#include "objmodel/ConfigRead.h"

// App_ovuType (source/schema) has no family: a cursor of our own reads it.
#define ClientAppType_COLUMNS(COL) COL(appTypeId, i) COL(name, S)

KMDB_ROW_STRUCT(ClientAppTypes, ClientAppType_COLUMNS, KMDB_COPY_NONE);
struct ClientAppTypes_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ClientAppTypes);
    static constexpr const char* name = "ClientAppTypes";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/ClientApplicationTypes";
    static constexpr const char* columnList = "appTypeId, name";
    static constexpr const char* structDef = "i|s|";
    // DISTINCT collapses the many applications of one type into one row, and the LEFT JOIN keeps
    // types missing from App_ovuType, which ISNULL gives an empty name.
    static constexpr const char* cursorTemplate =
        "SELECT DISTINCT a.appTypeId, ISNULL(o.name, '') FROM APP_Application a WITH (NOLOCK) LEFT JOIN App_ovuType o "
        "WITH (NOLOCK) ON o.type = a.appTypeId WHERE a.clientId = %d ORDER BY a.appTypeId";
};
KMDB_SCHEMA_CLASS(ClientAppTypes);
class ClientAppTypes : public KMDBCursor<ClientAppTypes_def, ClientAppTypes_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

int ClientApplicationList::getApplicationTypes(std::list<unsigned long>& typeIds, std::list<std::string>& names,
                                               unsigned long clientId, void* tran, int)
{
    ClientAppTypes types(kmobj::asTran(tran));
    types.setValues(static_cast<int>(clientId));
    return kmobj::readRows(types, [&](const ClientAppTypes_t& row) {
        // Widened through unsigned int so a negative type id does not sign-extend.
        typeIds.push_back(static_cast<unsigned long>(static_cast<unsigned int>(row.appTypeId)));
        // Guards against a null name so typeIds and names stay the same length.
        names.push_back(row.name ? row.name : "");
    });
}
