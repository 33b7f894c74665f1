// A snapshot-volume workflow's name and mount host.
#include "objmodel/SnapshotVolWorkFlow.h"

#include "Db/KMDBFamily.h"
#include "objmodel/ConfigRead.h"

// The table is ours (source/schema/storage/APP_SnapshotVolWorkFlow.sql).
#define APP_SnapshotVolWorkFlow_COLUMNS(COL) \
    COL(id, i)                               \
    COL(name, S)                             \
    COL(mountHostName, S)

// The row struct carries the three columns listed above, id as an integer and the two texts as
// strings, in that order.
KMDB_ROW_STRUCT(APP_SnapshotVolWorkFlow, APP_SnapshotVolWorkFlow_COLUMNS, KMDB_COPY_NONE);

// The column list and structDef "i|s|s|" name the same three columns in the same order as the
// macro, so a column added to one must be added to all of them; id is the only key.
struct APP_SnapshotVolWorkFlow_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_SnapshotVolWorkFlow);
    static constexpr const char* name = "APP_SnapshotVolWorkFlow";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/SnapshotVolWorkFlow";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* columnList = "id, name, mountHostName";
    static constexpr const char* structDef = "i|s|s|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(APP_SnapshotVolWorkFlow);

class APP_SnapshotVolWorkFlow : public KMDBTable<APP_SnapshotVolWorkFlow_def, APP_SnapshotVolWorkFlow_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace {

// Reads the one row whose id matches and copies either mountHostName (mountHost true) or name into
// out. A null column becomes an empty string. On any nonzero code, out is left as it was.
int readWorkflow(unsigned long id, std::string& out, bool mountHost, void* tran)
{
    APP_SnapshotVolWorkFlow row(kmobj::asTran(tran));
    // The id is cast to int to match the %d format.
    row.setWhere("id = %d", static_cast<int>(id));
    const int rc = kmobj::readOneRow(row);
    if (rc == 0) {
        const char* text = mountHost ? row.getDataPtr()->mountHostName : row.getDataPtr()->name;
        out = text ? text : "";
    }
    return rc;
}

}  // namespace

// Both getters share readWorkflow and differ only in the column it copies.
int SnapshotVolWorkFlow::getName(std::string& name, void* tran) { return readWorkflow(m_workflowId, name, false, tran); }

int SnapshotVolWorkFlow::getMountHostName(std::string& host, void* tran)
{
    return readWorkflow(m_workflowId, host, true, tran);
}
