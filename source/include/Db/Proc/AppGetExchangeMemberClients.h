/*
 * Declares AppGetExchangeMemberClients, a procedure that takes one text input and answers with one
 * unsized text column, outXML. Its wrapper reads the result whole with getXMLFromCursor, not row
 * by row.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define AppGetExchangeMemberClients_COLUMNS(COL) \
    COL(outXML, S)

/* KMDB_COPY_NONE, as in every family in these headers that has an unsized S column; the others
   pass KMDB_COPY_MEMBERWISE. */
KMDB_ROW_STRUCT(AppGetExchangeMemberClients, AppGetExchangeMemberClients_COLUMNS, KMDB_COPY_NONE);

struct AppGetExchangeMemberClients_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppGetExchangeMemberClients);
    static constexpr const char* name = "AppGetExchangeMemberClients";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppGetExchangeMemberClients";
    static constexpr const char* procStamp = "v1.1.2.14.50.1";
    static constexpr const char* columnList = "outXML";
    static constexpr const char* structDef = "s|";
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(AppGetExchangeMemberClients);

class AppGetExchangeMemberClients : public KMDBProcedure<AppGetExchangeMemberClients_def, AppGetExchangeMemberClients_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppGetExchangeMemberClients);
