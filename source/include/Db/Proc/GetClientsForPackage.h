/*
 * Declares the procedure GetClientsForPackage with one text input and no declared columns.
 * GetClientsForPackageSproc reads its answer with getXMLFromCursor, which puts an XML 1.0 or 1.1
 * prolog in front of the text when asked.
 */
#pragma once
#include "Db/KMDBFamily.h"

// The result is read whole, as one XML text.

#define GetClientsForPackage_COLUMNS(COL)

KMDB_ROW_STRUCT(GetClientsForPackage, GetClientsForPackage_COLUMNS, KMDB_COPY_MEMBERWISE);

struct GetClientsForPackage_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(GetClientsForPackage);
    static constexpr const char* name = "GetClientsForPackage";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/GetClientsForPackage";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "";
    static constexpr const char* structDef = "";
    static constexpr const char* inputFormat = "'%s'";
};
KMDB_SCHEMA_CLASS(GetClientsForPackage);

// The single kmdb::InText argument matches the one quoted '%s' of inputFormat.
class GetClientsForPackage : public KMDBProcedure<GetClientsForPackage_def, GetClientsForPackage_t2, kmdb::InText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(GetClientsForPackage);
