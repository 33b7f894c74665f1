/*
 * Binds JMGetFerlinUpdateClients to KMDB: a 64-bit value and five ints go in, and each row carries
 * nine columns of ints and texts. The row is declared with constructor copying, not with the
 * member-wise mode used by the rows that hold only sized fields.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetFerlinUpdateClients_COLUMNS(COL) \
    COL(o_jobId, i) \
    COL(o_clientId, i) \
    COL(o_clientName, s, 511) \
    COL(o_category, i) \
    COL(o_status, i) \
    COL(o_statusMessage, s, 513) \
    COL(o_installedUpdates, S) \
    COL(o_remotecacheClientId, i) \
    COL(o_displayName, s, 2049)

KMDB_ROW_STRUCT(JMGetFerlinUpdateClients, JMGetFerlinUpdateClients_COLUMNS, KMDB_COPY_CTOR);

struct JMGetFerlinUpdateClients_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetFerlinUpdateClients);
    static constexpr const char* name = "JMGetFerlinUpdateClients";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetFerlinUpdateClients";
    static constexpr const char* procStamp = "00010001000200040000";
    static constexpr const char* columnList = "o_jobId, o_clientId, o_clientName, o_category, o_status, o_statusMessage, o_installedUpdates, o_remotecacheClientId, o_displayName";
    static constexpr const char* structDef = "i|i|s511|i|i|s513|s|i|s2049|";
    /* The first slot is %lld for the kmdb::InInt64 argument, so a value such as 5000000000, above
       the int limit 2147483647, fits only there. */
    static constexpr const char* inputFormat = "%lld,%d,%d,%d,%d,%d";
};
KMDB_SCHEMA_CLASS(JMGetFerlinUpdateClients);

class JMGetFerlinUpdateClients : public KMDBProcedure<JMGetFerlinUpdateClients_def, JMGetFerlinUpdateClients_t2, kmdb::InInt64, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetFerlinUpdateClients);
