/*
 * Declares the procedure AppGetVSMemberServers with one text input and no declared columns.
 * AppGetVSMemberServersSproc reads the answer through getXMLFromCursor, which returns -1 and keeps
 * the failure's text if the open, fetch or close fails.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The result is read whole, as one XML text.

#define AppGetVSMemberServers_COLUMNS(COL)

KMDB_ROW_STRUCT(AppGetVSMemberServers, AppGetVSMemberServers_COLUMNS, KMDB_COPY_MEMBERWISE);

struct AppGetVSMemberServers_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AppGetVSMemberServers);
    static constexpr const char* name = "AppGetVSMemberServers";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/AppGetVSMemberServers";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(AppGetVSMemberServers);

// Only the template arguments differ from family to family; the constructors are inherited from
// KMDBProcedure.
class AppGetVSMemberServers : public KMDBProcedure<AppGetVSMemberServers_def, AppGetVSMemberServers_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(AppGetVSMemberServers);
