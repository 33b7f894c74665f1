// Stream counts of subclients and instances, kept as the entities'
// properties, and the stream settings of the SQL agent's databases.
#include "objmodel/AgentProps.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMSQLDatabase.h"
#include "objmodel/StreamSettingNames.h"
#include "objmodel/SubclientTypes.h"

#include "Db/KMDBFamily.h"
#include "objmodel/ConfigRead.h"
#include "platform/db/DBResult.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

using kmobj::PropOwner;
namespace ss = kmobj::streamsetting;

namespace {

// A count that is not configured is KM_PROP_NOT_FOUND: the callers keep
// their own default then, which a stored 0 would not let them tell apart.
int streamCount(PropOwner owner, unsigned long id, const char* name, int& value, void* tran)
{
    // The property is read as a 64-bit number and narrowed to int by a plain cast only when the
    // read succeeds, so value keeps the caller's default on every nonzero code.
    long long v = 0;
    const int rc = kmobj::getProp(owner, id, name, v, tran);
    if (rc == 0)
        value = static_cast<int>(v);
    return rc;
}

// Fixes the owner to Subclient. Each per-agent getter below goes through it with the id from
// getSubclientId(), so the agents differ only in the property name they read.
int subclientCount(unsigned long id, const char* name, int& value, void* tran)
{
    return streamCount(PropOwner::Subclient, id, name, value, tran);
}

}  // namespace

// ---- every subclient and instance ----

int Subclient::lookup(void* tran) { return kmobj::entityExists(PropOwner::Subclient, m_subclientId, tran); }

// The snapshot-backup count is a separate property, so it is not found even when kMaxStreams is
// set.
int Subclient::getMaxNumberOfStreams(int& streams, void* tran)
{
    return subclientCount(m_subclientId, ss::kMaxStreams, streams, tran);
}

int Subclient::getMaxNumberOfStreamsForSnapBkup(int& streams, void* tran)
{
    return subclientCount(m_subclientId, ss::kMaxStreamsForSnapBackup, streams, tran);
}

// Instances are checked the same way as subclients, under their own owner kind.
int Instance::lookup(void* tran) { return kmobj::entityExists(PropOwner::Instance, m_instanceId, tran); }

// ---- database agents ----

int OracleBackpack::getDataBackupStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kOracleDataStreams, streams, tran);
}
int OracleBackpack::getLogBackupStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kOracleLogStreams, streams, tran);
}

int DB2Backpack::getDataBackupStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kDB2DataStreams, streams, tran);
}
int DB2Backpack::getLogBackupStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kDB2LogStreams, streams, tran);
}

int PostgreSQLSubclient::getDataBackupStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kPostgreSqlDataStreams, streams, tran);
}
int PostgreSQLSubclient::getLogBackupStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kPostgreSqlLogStreams, streams, tran);
}

int MsSqlSubclient::getDataBkpStream(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kMsSqlDataStreams, streams, tran);
}
int MsSqlSubclient::getLogBkpStream(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kMsSqlLogStreams, streams, tran);
}

int MsExchangeSubclient::getNumStreams(int& streams, void* tran)
{
    return subclientCount(getSubclientId(), ss::kExchangeStreams, streams, tran);
}

// The backup mode is read through the count helper, so it follows the same not-found rule and int
// narrowing.
int InformixBackpack::getBackupMode(int& mode, void* tran)
{
    return subclientCount(getSubclientId(), ss::kInformixBackupMode, mode, tran);
}

// The version is text and goes straight to getProp, with no narrowing; version is written only as
// getProp writes it.
int InformixInstance::getInformixVersion(std::string& version, void* tran)
{
    return kmobj::getProp(PropOwner::Instance, getInstanceId(), ss::kInformixVersion, version, tran);
}

int InformixInstance::getMaxBarStreams(int& streams, void* tran)
{
    // This instance-owned count uses streamCount directly, with Instance as the owner.
    return streamCount(PropOwner::Instance, getInstanceId(), ss::kInformixMaxBarStreams, streams, tran);
}

// ---- databases of the SQL agent ----

// APP_SQLDatabase (source/schema) is ours; no family declares it.
#define SQLDatabaseLogStreams_COLUMNS(COL) COL(logStreams, b)

// A one-column row for the cursor below: logStreams only, which matches columnList and structDef
// "b|".
KMDB_ROW_STRUCT(SQLDatabaseLogStreams, SQLDatabaseLogStreams_COLUMNS, KMDB_COPY_MEMBERWISE);
struct SQLDatabaseLogStreams_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(SQLDatabaseLogStreams);
    static constexpr const char* name = "SQLDatabaseLogStreams";
    // A cursor rather than a table: the SELECT template takes the database id as its one %lld
    // value, which setValues fills.
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "objmodel/StreamSettings";
    static constexpr const char* columnList = "logStreams";
    static constexpr const char* structDef = "b|";
    static constexpr const char* cursorTemplate =
        "SELECT logStreams FROM APP_SQLDatabase WITH (NOLOCK) WHERE id = %lld";
};
KMDB_SCHEMA_CLASS(SQLDatabaseLogStreams);
class SQLDatabaseLogStreams
    : public KMDBCursor<SQLDatabaseLogStreams_def, SQLDatabaseLogStreams_t2, kmdb::CurInt64> {
public:
    using KMDBCursor::KMDBCursor;
};

// Returns 1 when the database row was found and its log stream count was stored in m_streams, 0
// when no row has this id, and otherwise the database code, so callers must test for 1 and not 0.
// The transaction argument is ignored because the cursor is built with nullptr.
int KMSQLDatabase::query(unsigned long long databaseId, void*)
{
    SQLDatabaseLogStreams cursor(nullptr);
    // Converted to long long to match the cursor's CurInt64 parameter and the %lld in the
    // template.
    cursor.setValues(static_cast<long long>(databaseId));
    const int rc = kmobj::readOneRow(cursor);
    if (rc == DB_NO_DATA)
        return 0;
    if (rc != 0)
        return rc;
    m_streams.setLogStreams(static_cast<unsigned long long>(cursor.getDataPtr()->logStreams));
    return 1;
}
