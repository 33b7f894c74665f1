// Replication policies, snapshot engines and the volume calls of a job.
#include "objmodel/ReplicationMgr.h"

#include "Db/KMDBFamily.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/ConfigRead.h"
#include "platform/recording/Recorder.h"

#include <map>
#include <utility>

// The two tables are ours (source/schema/storage/RMReplicationPolicy.sql,
// RMSnapEngine.sql).
#define RMReplicationPolicy_COLUMNS(COL) \
    COL(id, i)                          \
    COL(name, S)                        \
    COL(attribute, i)                   \
    COL(snapEngineId, i)                \
    COL(multipleDestination, i)         \
    COL(copyManagerType, i)

// The generated row struct must match RMReplicationPolicy_COLUMNS, and columnList and structDef
// below repeat the same six columns in the same order. The name is the only text column ("S" /
// "s"), and the rest are integers.
KMDB_ROW_STRUCT(RMReplicationPolicy, RMReplicationPolicy_COLUMNS, KMDB_COPY_NONE);

struct RMReplicationPolicy_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(RMReplicationPolicy);
    static constexpr const char* name = "RMReplicationPolicy";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ReplicationMgr";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "id, name, attribute, snapEngineId, multipleDestination, copyManagerType";
    static constexpr const char* structDef = "i|s|i|i|i|i|";
    // id is the sole key, and it is the column QueryReplicationPolicy filters on.
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(RMReplicationPolicy);

// A thin typed wrapper over the table. The query methods construct it with a null transaction, so
// a read never joins a caller's transaction.
class RMReplicationPolicy : public KMDBTable<RMReplicationPolicy_def, RMReplicationPolicy_t2> {
public:
    using KMDBTable::KMDBTable;
};

#define RMSnapEngine_COLUMNS(COL) \
    COL(id, i)                   \
    COL(name, S)                 \
    COL(engineType, i)

// Same pattern as the policy table, with three columns: the name is text and the id and engine
// type are integers.
KMDB_ROW_STRUCT(RMSnapEngine, RMSnapEngine_COLUMNS, KMDB_COPY_NONE);

struct RMSnapEngine_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(RMSnapEngine);
    static constexpr const char* name = "RMSnapEngine";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ReplicationMgr";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "id, name, engineType";
    static constexpr const char* structDef = "i|s|i|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(RMSnapEngine);

class RMSnapEngine : public KMDBTable<RMSnapEngine_def, RMSnapEngine_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace {

// The error code and text a scripted failure copies into a call's result.
struct Failure {
    int code = 0;
    std::string text;
};

using Failures = std::map<std::string, Failure>;
using ReplicationRecorder = kmrecord::Recorder<Failures, kmrepl::VolumeCall>;

// The pointer is never deleted, so the recorder outlives every static destructor. The
// function-local static is initialised once, even when the first calls race.
ReplicationRecorder& recorder()
{
    static ReplicationRecorder* r = new ReplicationRecorder;  // lives to the end of the process
    return *r;
}

// Records the call: 1 when done, else 0 with the failure asked for.
template <class Ret>
int volumeCall(const char* operation, long long jobId, const std::string& text, Ret& ret)
{
    // Every call is recorded first, and then the lambda is checked against the current failure
    // script. Ret must have errorCode and errorString members. For example, after
    // failOperation("FreeWRVolumesByJobId", 5, "busy"), that call sets errorCode 5 and errorString
    // "busy" and gives 0, while the other two operations still give 1.
    return recorder().record(kmrepl::VolumeCall{operation, jobId, text}, [&](const Failures& failures) {
        // The lookup is by exact operation text, so a name differing in spelling or case never
        // matches and the call succeeds.
        const auto it = failures.find(operation);
        if (it == failures.end())
            return 1;
        ret.errorCode = it->second.code;
        ret.errorString = it->second.text;
        return 0;
    });
}

// DB_NO_DATA becomes a readable message naming the kind and the id, for example "No snapshot
// engine with id 7". Every other code goes through DBtable::getErrorStr.
std::string readError(int rc, const char* what, int id)
{
    if (rc == DB_NO_DATA)
        return std::string("No ") + what + " with id " + std::to_string(id);
    return DBtable::getErrorStr(rc);
}

}  // namespace

namespace kmrepl {

void failOperation(const std::string& operation, int errorCode, const std::string& errorText)
{
    // operator[] assigns, so failing the same operation twice keeps only the latest code and text.
    recorder().changeScript([&](Failures& failures) { failures[operation] = Failure{errorCode, errorText}; });
}

void reset() { recorder().reset(); }
std::vector<VolumeCall> recordedCalls() { return recorder().calls(); }

}  // namespace kmrepl

int ReplicationMgr::QueryReplicationPolicy(const QueryReplicationPolicyV3ByIdArgs_t& args,
                                           QueryReplicationPolicyV3ByIdRet_t& ret)
{
    RMReplicationPolicy policy(nullptr);
    // The id is formatted with %d into the filter, so only an integer reaches the SQL text.
    policy.setWhere("id = %d", args.policyId);
    // Any non-zero code, including no row found, leaves ret.policy at its defaults and only the
    // error text set.
    const int rc = kmobj::readOneRow(policy);
    if (rc != 0) {
        ret.errorString = readError(rc, "replication policy", args.policyId);
        return 0;
    }
    const RMReplicationPolicy_t* row = policy.getDataPtr();
    ret.policy.policyId = row->id;
    // A null name column becomes an empty string rather than a null pointer in std::string.
    ret.policy.policyName = row->name ? row->name : "";
    ret.policy.attribute = row->attribute;
    ret.policy.snapEngineId = row->snapEngineId;
    // Any non-zero column value counts as true, not just 1.
    ret.policy.multipleDestination = row->multipleDestination != 0;
    ret.policy.copyManagerType = row->copyManagerType;
    // Record members with no column here (value5 onward) keep their defaults.
    return 1;
}

int ReplicationMgr::QuerySnapEngineInfo(const QuerySnapEngineInfo42Args_t& args, QuerySnapEngineInfo42Ret_t& ret)
{
    RMSnapEngine engine(nullptr);
    // Same lookup as the policy query: an integer id filter, then readOneRow, with the same
    // readError mapping on failure.
    engine.setWhere("id = %d", args.engineId);
    const int rc = kmobj::readOneRow(engine);
    if (rc != 0) {
        ret.errorString = readError(rc, "snapshot engine", args.engineId);
        return 0;
    }
    const RMSnapEngine_t* row = engine.getDataPtr();
    ret.engineInfo.engineId = row->id;
    ret.engineInfo.engineName = row->name ? row->name : "";
    // Only the id, name and type are filled in; the other flags and texts of
    // SnapEngineInfo42Record_t keep their defaults.
    ret.engineInfo.engineType = row->engineType;
    return 1;
}

int ReplicationMgr::UnlockVolumesByJobId(const UnlockVolumesByJobIdArgs_t& args, UnlockVolumesByJobIdRet_t& ret,
                                         DBtran*)
{
    // The transaction is ignored. Unlock and unmount record an empty text; only the free call
    // passes the caller's text through.
    return volumeCall("UnlockVolumesByJobId", args.jobId, std::string(), ret);
}

int ReplicationMgr::FreeWRVolumesByJobId(const FreeWRVolumesByJobIdArgs_t& args, FreeWRVolumesByJobIdRet_t& ret,
                                         DBtran*, const std::string& text)
{
    return volumeCall("FreeWRVolumesByJobId", args.jobId, text, ret);
}

int ReplicationMgr::UnmountSnapshotsByJobId(const UnmountSnapshotsByJobIdArgs_t& args,
                                            UnmountSnapshotsByJobIdRet_t& ret, DBtran*)
{
    return volumeCall("UnmountSnapshotsByJobId", args.jobId, std::string(), ret);
}
