// What the member-client lists of multi-node jobs are built from: whether a
// client is a SharePoint farm, and the content entries of a subclient.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/Entities.h"

#include "Db/KMDBFamily.h"
#include "platform/db/Errors.h"

// The content table is ours
// (source/schema/configuration/APP_SubclientContent.sql), so its row class
// stays here.
#define APP_SubclientContent_COLUMNS(COL) \
    COL(id, i)                            \
    COL(subclientId, i)                   \
    COL(contentType, i)                   \
    COL(data, S)

// Each row has the integer columns id, subclientId and contentType, and a data text that can be
// null, as getFiles checks.
KMDB_ROW_STRUCT(APP_SubclientContent, APP_SubclientContent_COLUMNS, KMDB_COPY_NONE);

// structDef gives one field per column of columnList, in the same order. Rows are ordered by id,
// which is also the key and the serial column.
struct APP_SubclientContent_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_SubclientContent);
    static constexpr const char* name = "APP_SubclientContent";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/MemberServerSources";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, subclientId, contentType, data";
    static constexpr const char* structDef = "i|i|i|s|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
};
KMDB_SCHEMA_CLASS(APP_SubclientContent);

class APP_SubclientContent : public KMDBTable<APP_SubclientContent_def, APP_SubclientContent_t2> {
public:
    using KMDBTable::KMDBTable;
};

int ClientProperties::isSharePointFarmClient(bool& farm, void* tran)
{
    // The flag comes from the client's "SharePoint Farm Client" property, and the return code is
    // the one getFlagProp gives.
    return kmobj::getFlagProp(kmobj::PropOwner::Client, m_clientId, "SharePoint Farm Client", farm, tran);
}

int Subclient::getFiles(unsigned int contentType, BackupContent& content, void* tran)
{
    // Only rows of this subclient with the given content type are selected.
    APP_SubclientContent table(kmobj::asTran(tran));
    table.setWhere("subclientId = %d AND contentType = %d", static_cast<int>(m_subclientId),
                   static_cast<int>(contentType));
    // content is emptied before the read, so it holds only this call's entries, added in id order.
    content.clear();
    // A row with a null data adds an empty entry rather than being skipped.
    return kmobj::readRows(table, [&](const APP_SubclientContent_t& row) { content.add(row.data ? row.data : ""); });
}
