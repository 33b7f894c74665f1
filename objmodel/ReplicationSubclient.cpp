// The snapshot-replication configuration of a subclient.
#include "objmodel/ReplicationSubclient.h"

#include "Db/KMDBFamily.h"
#include "Db/KMDBRows.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/StoragePropNames.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>

// The content table is ours (source/schema/configuration/APP_SubclientContent.sql).
#define ReplicationContentRow_COLUMNS(COL) \
    COL(id, i)                              \
    COL(subclientId, i)                     \
    COL(contentType, i)                     \
    COL(data, S)

// The data column is the only text column, and its pointer may be null.
KMDB_ROW_STRUCT(ReplicationContentRow, ReplicationContentRow_COLUMNS, KMDB_COPY_NONE);

struct ReplicationContentRow_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ReplicationContentRow);
    static constexpr const char* name = "ReplicationContentRow";
    static constexpr const char* objectName = "APP_SubclientContent";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/ReplicationSubclient";
    static constexpr const char* revision = "1.0.0.1";
    // Rows come grouped by content type, and within a type by id, which sets the order entries are
    // added to each type's BackupContent.
    static constexpr const char* orderBy = "contentType, id";
    static constexpr const char* columnList = "id, subclientId, contentType, data";
    static constexpr const char* structDef = "i|i|i|s|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(ReplicationContentRow);

class ReplicationContentRow : public KMDBTable<ReplicationContentRow_def, ReplicationContentRow_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace {

using kmobj::PropOwner;
namespace sp = kmobj::storageprop;

}  // namespace

// policyId is written only when the read succeeds. On any non-zero code it keeps the caller's
// value.
int ReplicationSubclientConfiguration::getReplicationPolicyId(int& policyId, void* tran)
{
    long long value = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, getSubclientId(), sp::kReplicationPolicy, value, tran);
    if (rc == 0)
        policyId = static_cast<int>(value);
    return rc;
}

int ReplicationSubclientConfiguration::getReplicationContent(std::map<int, BackupContent>& content, void* tran)
{
    content.clear();
    ReplicationContentRow rows(kmobj::asTran(tran));
    rows.setIsolationType(4);
    rows.setWhere("subclientId = %d", static_cast<int>(getSubclientId()));
    // forEachRow returns DB_NO_DATA when it runs past the last row, which is the normal end. Any
    // other code is a failure, and the partly filled map is emptied before returning that code.
    const int rc = kmdb::forEachRow(
        rows, [&](const ReplicationContentRow_t& row) { content[row.contentType].add(row.data ? row.data : ""); });
    if (rc != DB_NO_DATA) {
        content.clear();
        return rc;
    }
    // An empty result is ambiguous, so subclientExists decides between "no content" and "no
    // subclient" and its code is returned. With content, 0 is returned without that check.
    return content.empty() ? kmobj::subclientExists(getSubclientId(), tran) : 0;
}

int ReplicationSubclientConfiguration::getAllowIncrementals(bool& allow, void* tran)
{
    std::string text;
    const int rc = kmobj::readSetting(PropOwner::Subclient, getSubclientId(), sp::kReplicationAllowIncrementals, text,
                                      tran);
    if (rc != 0)
        return rc;
    // An empty setting text means the setting was never set, and it defaults to allowed.
    if (text.empty()) {
        allow = true;
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    // The text is parsed as base-10 integer text with nothing trailing. "1" gives true, "0" gives
    // false, "-2" gives true, and "1x" or "abc" give KM_PROP_BAD_VALUE with allow untouched.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return KM_PROP_BAD_VALUE;
    allow = v != 0;
    return 0;
}

int ReplicationSubclientConfiguration::getOverlappingSubclients(std::list<unsigned long>& ids, void* tran)
{
    ids.clear();
    std::string text;
    const int rc = kmobj::readSetting(PropOwner::Subclient, getSubclientId(), sp::kReplicationOverlapping, text, tran);
    if (rc != 0)
        return rc;
    // The text is split on commas. "12,40" gives [12, 40]. "12,,40" hits an empty item and fails.
    // A trailing comma as in "12," ends the loop after 12 and succeeds. Empty text gives an empty
    // list and 0.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        errno = 0;
        char* stop = nullptr;
        const unsigned long id = std::strtoul(item.c_str(), &stop, 10);
        if (item.empty() || errno != 0 || *stop != '\0') {
            ids.clear();
            return KM_PROP_BAD_VALUE;
        }
        ids.push_back(id);
        start = end + 1;
    }
    return 0;
}
