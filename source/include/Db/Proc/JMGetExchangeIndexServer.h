/*
 * Declares the KMDB binding for JMGetExchangeIndexServer: one int input, and rows of an id plus
 * two text columns.
 */
#pragma once
#include "Db/KMDBFamily.h"

// name and displayName share the size 1025, which structDef repeats as s1025 for each.
#define JMGetExchangeIndexServer_COLUMNS(COL) \
    COL(id, i) \
    COL(name, s, 1025) \
    COL(displayName, s, 1025)

KMDB_ROW_STRUCT(JMGetExchangeIndexServer, JMGetExchangeIndexServer_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetExchangeIndexServer_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetExchangeIndexServer);
    static constexpr const char* name = "JMGetExchangeIndexServer";
    static constexpr int headerType = KMDB_PROCEDURE;
    // headerPath is this file's path without the .h suffix.
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetExchangeIndexServer";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "id, name, displayName";
    static constexpr const char* structDef = "i|s1025|s1025|";
    // One %d for the single kmdb::InInt argument.
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetExchangeIndexServer);

// Input: subclient id of the content-indexing job.
class JMGetExchangeIndexServer : public KMDBProcedure<JMGetExchangeIndexServer_def, JMGetExchangeIndexServer_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetExchangeIndexServer);
