/*
 * Declares a view with a single int ClientID column, so each row is just a client id. It takes no
 * inputs and is reached through KMDBTable.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define ZorbitCloudLaptopClients_COLUMNS(COL) \
    COL(ClientID, i)

KMDB_ROW_STRUCT(ZorbitCloudLaptopClients, ZorbitCloudLaptopClients_COLUMNS, KMDB_COPY_MEMBERWISE);

struct ZorbitCloudLaptopClients_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(ZorbitCloudLaptopClients);
    static constexpr const char* name = "ZorbitCloudLaptopClients";
    static constexpr int headerType = KMDB_VIEW;
    static constexpr const char* headerPath = "source/include/Db/TXView/ZorbitCloudLaptopClients";
    static constexpr const char* revision = "1.1.2.5";
    static constexpr const char* columnList = "ClientID";
    /* One column, so one "i" entry; columnList above names the same single column. */
    static constexpr const char* structDef = "i|";
};
KMDB_SCHEMA_CLASS(ZorbitCloudLaptopClients);

class ZorbitCloudLaptopClients : public KMDBTable<ZorbitCloudLaptopClients_def, ZorbitCloudLaptopClients_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(ZorbitCloudLaptopClients);
