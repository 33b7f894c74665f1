/*
 * Answers whether an agent type belongs to an application group by counting matching rows of
 * APP_AppGroupAppType through a one-column cursor declared here. isIdExists fills the cursor's two
 * integer parameters with the group id and the agent type id, reads its single row and treats a
 * count above zero as membership.
 */
#include "objmodel/AppGroupDef.h"

#include "Db/KMDBFamily.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "objmodel/ConfigRead.h"

// APP_AppGroupAppType is ours
// (source/schema/configuration/APP_AppGroupAppType.sql): no family declares
// it, so the membership test is a cursor of its own.
#define AppGroupHasAppType_COLUMNS(COL) COL(found, i)

KMDB_ROW_STRUCT(AppGroupHasAppType, AppGroupHasAppType_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AppGroupHasAppType_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppGroupHasAppType);
    static constexpr const char* name = "AppGroupHasAppType";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/AppGroupDef";
    static constexpr const char* columnList = "found";
    static constexpr const char* structDef = "i|";
    // The two %d take, in order, the values given to setValues. COUNT(*) with no GROUP BY always
    // yields one row, so a pair that is not configured reads as found = 0, not as no data.
    static constexpr const char* cursorTemplate =
        "SELECT COUNT(*) FROM APP_AppGroupAppType WITH (NOLOCK) WHERE appGroupId = %d AND appTypeId = %d";
};
KMDB_SCHEMA_CLASS(AppGroupHasAppType);

class AppGroupHasAppType : public KMDBCursor<AppGroupHasAppType_def, AppGroupHasAppType_t2, kmdb::CurInt, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

bool AppGroupDef::isIdExists(unsigned long appTypeId, void* tran) const
{
    AppGroupHasAppType cursor(kmobj::asTran(tran));
    // The agent type id is cast to int to match the second kmdb::CurInt parameter and the %d it
    // fills.
    cursor.setValues(m_groupId, static_cast<int>(appTypeId));
    const int rc = getOneRow(&cursor, false, -1, 0);
    // A failed read is logged and answered as not a member, so the caller cannot tell a failure
    // from absence.
    if (rc != 0) {
        EvDebug().Error("AppGroupDef::isIdExists", "Failed to read the agent types of group [%s] (%d). Error [%d] = [%s]",
                        m_name, m_groupId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return cursor.getDataPtr()->found > 0;
}
