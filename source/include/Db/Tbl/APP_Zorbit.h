/*
 * Sets up the APP_Zorbit table: the column macro builds the row struct and the definition, and the
 * definition makes id the key, the serial column and the sort order. The foreign key on parentId
 * points back into this same table, so a row can name another APP_Zorbit row as its parent.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define APP_Zorbit_COLUMNS(COL) \
    COL(id, i) \
    COL(number, i) \
    COL(clientId, i) \
    COL(parentId, i) \
    COL(aliasName, s, 513) \
    COL(flags, i) \
    COL(refTime, x) \
    COL(userName, s, 513) \
    COL(userPassword, s, 2049) \
    COL(smtpServer, s, 513) \
    COL(timeZone, s, 2049) \
    COL(ipAddress, s, 51) \
    COL(modified, x) \
    COL(zbOpMode, i) \
    COL(drIpAddress, s, 51) \
    COL(encNumber, s, 513) \
    COL(txGUID, s, 81) \
    COL(type, i)

KMDB_ROW_STRUCT(APP_Zorbit, APP_Zorbit_COLUMNS, KMDB_COPY_NONE);

struct APP_Zorbit_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_Zorbit);
    static constexpr const char* name = "APP_Zorbit";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/APP_Zorbit";
    static constexpr const char* revision = "1.20.278.3";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, number, clientId, parentId, aliasName, flags, refTime, userName, userPassword, smtpServer, timeZone, ipAddress, modified, zbOpMode, drIpAddress, encNumber, txGUID, type";
    /* The layout string has one field per column, in columnList order, with sized strings carrying
       their buffer size. Adding a column means editing the macro, columnList and this string
       together, at the same position. */
    static constexpr const char* structDef = "i|i|i|i|s513|i|x|s513|s2049|s513|s2049|s51|x|i|s51|s513|s81|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    static constexpr KMDBForeignKey foreignKeys[] = {
        {"APP_Zorbit", {{"parentId", "id"}}, false}
    };
};
KMDB_SCHEMA_CLASS(APP_Zorbit);

class APP_Zorbit : public KMDBTable<APP_Zorbit_def, APP_Zorbit_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(APP_Zorbit);
