// Names and values of instances, backup sets and a client's agents, read from
// their configuration rows.
#include "objmodel/ApplicationTypes.h"
#include "objmodel/Entities.h"

#include "Db/KMDBFamily.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>

// Instance names live in APP_InstanceName (source/schema), which no family
// declares: a cursor of our own reads one.
#define InstanceNameById_COLUMNS(COL) COL(name, S)

// The row holds the single name column, read as a string.
KMDB_ROW_STRUCT(InstanceNameById, InstanceNameById_COLUMNS, KMDB_COPY_NONE);

// A cursor with one integer parameter, which goes into cursorTemplate's %d. columnList and
// structDef describe the one name column it returns.
struct InstanceNameById_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(InstanceNameById);
    static constexpr const char* name = "InstanceNameById";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/EntityLookups";
    static constexpr const char* columnList = "name";
    static constexpr const char* structDef = "s|";
    static constexpr const char* cursorTemplate = "SELECT name FROM APP_InstanceName WITH (NOLOCK) WHERE id = %d";
};
KMDB_SCHEMA_CLASS(InstanceNameById);

class InstanceNameById : public KMDBCursor<InstanceNameById_def, InstanceNameById_t2, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};

int Instance::getInstanceName(std::string& name, void* tran)
{
    InstanceNameById cursor(kmobj::asTran(tran));
    // The id is cast to int to match the template's %d parameter.
    cursor.setValues(static_cast<int>(m_instanceId));
    const int rc = getOneRow(&cursor, false, -1, 0);
    // A null name column becomes an empty string rather than being assigned from a null pointer.
    if (rc == 0)
        name = cursor.getDataPtr()->name ? cursor.getDataPtr()->name : "";
    return rc;
}

namespace {

// Shared by both backup-set readers. It filters on the id and reads one row, leaving that row's
// data in set for the caller.
int readBackupSet(unsigned long backupSetId, APP_BackupSetName& set)
{
    set.setWhere("id = %d", static_cast<int>(backupSetId));
    return kmobj::readOneRow(set);
}

}  // namespace

int BackupSet::getBackupSetName(std::string& name, void* tran)
{
    APP_BackupSetName set(kmobj::asTran(tran));
    const int rc = readBackupSet(m_backupSetId, set);
    if (rc == 0)
        name = set.getDataPtr()->name;
    return rc;
}

int BackupSet::getOrigZBId(unsigned long& zorbitId, void* tran)
{
    APP_BackupSetName set(kmobj::asTran(tran));
    const int rc = readBackupSet(m_backupSetId, set);
    if (rc == 0)
        zorbitId = static_cast<unsigned long>(static_cast<unsigned int>(set.getDataPtr()->origZBId));
    return rc;
}

int KMApplicationType::getOVUversion(unsigned long& version, void* tran)
{
    std::string text;
    const int rc = kmobj::getAgentProp(m_clientId, m_appTypeId, kmobj::prop::kOVUVersion, text, nullptr, tran);
    // A missing property returns getAgentProp's code unchanged, and version stays untouched.
    if (rc != 0)
        return rc;
    // errno is cleared because strtoul only sets it on overflow. Empty text, overflow or any
    // trailing character ("12a", "12 ") gives KM_PROP_BAD_VALUE and leaves version untouched.
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0')
        return KM_PROP_BAD_VALUE;
    version = v;
    return 0;
}

int ApplicationTypeFS::isEnableArchiveProperties(bool& enabled, void* tran)
{
    std::string text;
    const int rc = kmobj::getAgentProp(getClientId(), getAppTypeId(), kmobj::prop::kEnableArchive, text, nullptr, tran);
    // Unlike getOVUversion, a missing property is not an error here: it reads as disabled and
    // returns 0.
    if (rc == KM_PROP_NOT_FOUND) {
        enabled = false;
        return 0;
    }
    if (rc == 0)
        enabled = std::strtol(text.c_str(), nullptr, 10) != 0;
    return rc;
}
