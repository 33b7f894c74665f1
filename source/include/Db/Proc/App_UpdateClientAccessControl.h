/*
 * Declares the procedure App_UpdateClientAccessControl, which takes two int inputs and declares no
 * result columns. Its column macro expands to nothing, so columnList and structDef are empty.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define App_UpdateClientAccessControl_COLUMNS(COL)

KMDB_ROW_STRUCT(App_UpdateClientAccessControl, App_UpdateClientAccessControl_COLUMNS, KMDB_COPY_MEMBERWISE);

struct App_UpdateClientAccessControl_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(App_UpdateClientAccessControl);
    static constexpr const char* name = "App_UpdateClientAccessControl";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/App_UpdateClientAccessControl";
    static constexpr const char* procStamp = "00010001000200050000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    /* Two %d, one for each kmdb::InInt template argument of the class below; the count and order
       of the conversions follow the inputs. */
    static constexpr const char* inputFormat = "%d,%d";
};
KMDB_SCHEMA_CLASS(App_UpdateClientAccessControl);

class App_UpdateClientAccessControl : public KMDBProcedure<App_UpdateClientAccessControl_def, App_UpdateClientAccessControl_t2, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(App_UpdateClientAccessControl);
