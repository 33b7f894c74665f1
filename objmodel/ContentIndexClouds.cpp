// The clouds of the content-indexing engine and the clients of each cloud.
#include "objmodel/Adapters.h"

#include "Db/KMDBFamily.h"
#include "Db/KMDBRows.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/ConfigRead.h"

// The clouds and their clients are ours (source/schema/storage/DM2ContentIndexCloud.sql,
// DM2ContentIndexCloudClient.sql).
#define DM2ContentIndexCloud_COLUMNS(COL) \
    COL(id, i)                           \
    COL(cloudId, i)                      \
    COL(cloudName, S)                    \
    COL(zorbitId, i)

KMDB_ROW_STRUCT(DM2ContentIndexCloud, DM2ContentIndexCloud_COLUMNS, KMDB_COPY_NONE);

// Schema of the cloud table: columnList and structDef name the same four columns in the same
// order, and rows come back ordered by id.
struct DM2ContentIndexCloud_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(DM2ContentIndexCloud);
    static constexpr const char* name = "DM2ContentIndexCloud";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ContentIndexClouds";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, cloudId, cloudName, zorbitId";
    static constexpr const char* structDef = "i|i|s|i|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(DM2ContentIndexCloud);

class DM2ContentIndexCloud : public KMDBTable<DM2ContentIndexCloud_def, DM2ContentIndexCloud_t2> {
public:
    using KMDBTable::KMDBTable;
};

#define DM2ContentIndexCloudClient_COLUMNS(COL) \
    COL(id, i)                                 \
    COL(cloudId, i)                            \
    COL(clientId, i)                           \
    COL(flags, i)

KMDB_ROW_STRUCT(DM2ContentIndexCloudClient, DM2ContentIndexCloudClient_COLUMNS, KMDB_COPY_MEMBERWISE);

struct DM2ContentIndexCloudClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(DM2ContentIndexCloudClient);
    static constexpr const char* name = "DM2ContentIndexCloudClient";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ContentIndexClouds";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, cloudId, clientId, flags";
    static constexpr const char* structDef = "i|i|i|i|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(DM2ContentIndexCloudClient);

class DM2ContentIndexCloudClient : public KMDBTable<DM2ContentIndexCloudClient_def, DM2ContentIndexCloudClient_t2> {
public:
    using KMDBTable::KMDBTable;
};

// Fills ids and names in parallel, one pair per cloud row in id order. A nonzero zorbitId keeps
// only that zorbit's clouds, and zero reads all. Returns 0 on success, also when there are no
// clouds; otherwise both lists are emptied, errorText gets the database text and the code is
// returned.
int ContentIndexEngine::getCloudList(std::vector<long long>& ids, std::vector<std::string>& names,
                                     unsigned long zorbitId, std::string& errorText, void* tran)
{
    ids.clear();
    names.clear();
    DM2ContentIndexCloud clouds(kmobj::asTran(tran));
    // This is the isolation kmobj::readRows sets; it is set here because forEachRow is called
    // directly.
    clouds.setIsolationType(4);
    if (zorbitId != 0)
        clouds.setWhere("zorbitId = %d", static_cast<int>(zorbitId));
    const int rc = kmdb::forEachRow(clouds, [&](const auto& row) {
        ids.push_back(row.cloudId);
        // A null name is kept as an empty string, so names stays the same length as ids.
        names.emplace_back(row.cloudName ? row.cloudName : "");
    });
    // forEachRow ends a full scan with DB_NO_DATA, so that code means success; any other code is a
    // failure part way through.
    if (rc == DB_NO_DATA)
        return 0;
    // Rows read before the failure are dropped, so the caller never sees a partial list.
    ids.clear();
    names.clear();
    errorText = DBtable::getErrorStr(rc);
    return rc;
}

// Lists the clients of this engine's cloud (m_cloudId), with clientIds and flags in parallel in id
// order. Results and error handling are the same as in getCloudList.
int ContentIndexEngine::getCloudClientList(std::vector<long long>& clientIds, std::vector<long long>& flags,
                                           std::string& errorText, void* tran)
{
    clientIds.clear();
    flags.clear();
    DM2ContentIndexCloudClient clients(kmobj::asTran(tran));
    clients.setIsolationType(4);
    clients.setWhere("cloudId = %d", static_cast<int>(m_cloudId));
    const int rc = kmdb::forEachRow(clients, [&](const auto& row) {
        clientIds.push_back(row.clientId);
        flags.push_back(row.flags);
    });
    if (rc == DB_NO_DATA)
        return 0;
    clientIds.clear();
    flags.clear();
    errorText = DBtable::getErrorStr(rc);
    return rc;
}
