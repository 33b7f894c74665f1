// Advanced settings of entities: switches kept per entity type and id under
// a category and a name (APP_AdvancedSetting, source/schema/storage).
#include "objmodel/Adapters.h"

#include "Db/KMDBFamily.h"
#include "objmodel/ConfigRead.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/settings/KMGlobalParam.h"

#include <strings.h>

// The X-macro lists the table's five columns with their kind letters for KMDB_ROW_STRUCT;
// columnList and structDef below repeat the same columns in the same order, one "i" or "s" per
// column, so a change to any of the three has to be matched in the others.
#define APP_AdvancedSetting_COLUMNS(COL) \
    COL(entityType, i)                   \
    COL(entityId, i)                     \
    COL(category, S)                     \
    COL(name, S)                         \
    COL(value, S)

KMDB_ROW_STRUCT(APP_AdvancedSetting, APP_AdvancedSetting_COLUMNS, KMDB_COPY_NONE);

struct APP_AdvancedSetting_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_AdvancedSetting);
    static constexpr const char* name = "APP_AdvancedSetting";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/AdvancedSettings";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "entityType, entityId, category, name, value";
    static constexpr const char* structDef = "i|i|s|s|s|";
};
KMDB_SCHEMA_CLASS(APP_AdvancedSetting);

class APP_AdvancedSetting : public KMDBTable<APP_AdvancedSetting_def, APP_AdvancedSetting_t2> {
public:
    using KMDBTable::KMDBTable;
};

int AdvancedSettingsHelper::get(unsigned long entityId, int entityType, const char* name, const char* category,
                                bool& value, void* tran)
{
    APP_AdvancedSetting setting(kmobj::asTran(tran));
    // Both texts are escaped before they go between the quotes, and a null category or name
    // queries for an empty text; the entity id is narrowed to int for %d.
    setting.setWhere("entityType = %d AND entityId = %d AND category = '%s' AND name = '%s'", entityType,
                     static_cast<int>(entityId), kmdb::escapeSqlText(category ? category : "").c_str(),
                     kmdb::escapeSqlText(name ? name : "").c_str());
    // DB_NO_DATA means no row matched and becomes KM_PROP_NOT_FOUND; any other non-zero code is
    // returned as it is, with its text in m_error.
    const int rc = kmobj::readOneRow(setting);
    if (rc == DB_NO_DATA) {
        m_error = "No such setting";
        return KM_PROP_NOT_FOUND;
    }
    if (rc != 0) {
        m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    // A null stored value counts as empty text, which matches no switch spelling. For example,
    // "TRUE" and "1" give true, "False" gives false, and "yes" or "" give KM_PROP_BAD_VALUE with
    // value left as it was.
    const char* text = setting.getDataPtr()->value ? setting.getDataPtr()->value : "";
    if (strcasecmp(text, "1") == 0 || strcasecmp(text, "true") == 0) {
        value = true;
        return 0;
    }
    if (strcasecmp(text, "0") == 0 || strcasecmp(text, "false") == 0) {
        value = false;
        return 0;
    }
    m_error = "The setting is not a switch";
    return KM_PROP_BAD_VALUE;
}
