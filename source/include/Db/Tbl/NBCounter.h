/*
 * Declares the NBCounter table, whose rows hold an id, a name of up to 19 characters and a next
 * value split over next_h and next_l. Rows are keyed and ordered by name, while id is the serial
 * column.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define NBCounter_COLUMNS(COL) \
    COL(id, i) \
    COL(name, s, 19) \
    COL(next_h, i) \
    COL(next_l, i)

KMDB_ROW_STRUCT(NBCounter, NBCounter_COLUMNS, KMDB_COPY_MEMBERWISE);

struct NBCounter_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(NBCounter);
    static constexpr const char* name = "NBCounter";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/NBCounter";
    static constexpr const char* revision = "1.4.200.2";
    static constexpr const char* orderBy = "name";
    static constexpr const char* columnList = "id, name, next_h, next_l";
    /* One type code per column, in columnList order; s19 carries the name column's size. */
    static constexpr const char* structDef = "i|s19|i|i|";
    static constexpr const char* keys[] = {"name"};
    static constexpr const char* serial = "id";
};
KMDB_SCHEMA_CLASS(NBCounter);

class NBCounter : public KMDBTable<NBCounter_def, NBCounter_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(NBCounter);
