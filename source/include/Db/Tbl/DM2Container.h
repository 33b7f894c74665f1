/*
 * Holds the DM2Container table: containers with a GUID, name, type, user id, attribute, comment,
 * origin zorbit id, creation time and cloud id. containerId is both the serial column and the sort
 * order, and no keys, indexes or foreign keys are declared.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define DM2Container_COLUMNS(COL) \
    COL(containerId, i) \
    COL(containerGuid, s, 65) \
    COL(containerName, S) \
    COL(containerType, i) \
    COL(userId, i) \
    COL(attribute, i) \
    COL(comment, S) \
    COL(origZorbitID, i) \
    COL(createTime, t) \
    COL(cloudId, i)

// Read for one name at a time; never copied.
KMDB_ROW_STRUCT(DM2Container, DM2Container_COLUMNS, KMDB_COPY_NONE);

struct DM2Container_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(DM2Container);
    static constexpr const char* name = "DM2Container";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/DM2Container";
    static constexpr const char* revision = "1.8.54.3";
    // No primary key: the identity column alone names a row.
    static constexpr const char* orderBy = "containerId";
    // The column text is split over two lines only for length; it still has to match the macro and
    // the layout string column for column.
    static constexpr const char* columnList =
        "containerId, containerGuid, containerName, containerType, userId, attribute, comment, origZorbitID, createTime, cloudId";
    static constexpr const char* structDef = "i|s65|s|i|i|i|s|i|t|i|";
    static constexpr const char* serial = "containerId";
};
KMDB_SCHEMA_CLASS(DM2Container);

class DM2Container : public KMDBTable<DM2Container_def, DM2Container_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(DM2Container);
