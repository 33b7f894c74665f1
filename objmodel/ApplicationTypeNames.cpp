// Display names of agent types.
#include "objmodel/Adapters.h"

#include "Db/KMDBFamily.h"
#include "objmodel/ConfigRead.h"

// Agent types live in App_ovuType (source/schema), which no family declares.
#define AgentTypeNameById_COLUMNS(COL) COL(name, S)

KMDB_ROW_STRUCT(AgentTypeNameById, AgentTypeNameById_COLUMNS, KMDB_COPY_NONE);
struct AgentTypeNameById_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AgentTypeNameById);
    static constexpr const char* name = "AgentTypeNameById";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/ApplicationTypeNames";
    static constexpr const char* columnList = "name";
    static constexpr const char* structDef = "s|";
    // The %d takes the agent type id given to setValues.
    static constexpr const char* cursorTemplate = "SELECT name FROM App_ovuType WITH (NOLOCK) WHERE type = %d";
};
KMDB_SCHEMA_CLASS(AgentTypeNameById);
class AgentTypeNameById : public KMDBCursor<AgentTypeNameById_def, AgentTypeNameById_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

int ApplicationTypeNameFromId::getApplicationTypeName(int appType, std::string& name, void* tran)
{
    AgentTypeNameById cursor(kmobj::asTran(tran));
    cursor.setValues(appType);
    // On success the cursor's data holds the name column of the row that was read.
    const int rc = getOneRow(&cursor, false, -1, 0);
    if (rc == 0)
        name = cursor.getDataPtr()->name ? cursor.getDataPtr()->name : "";
    else
        m_error = DBtable::getErrorStr(rc);
    return rc;
}
