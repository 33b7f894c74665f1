/*
 * Declares JMGetClientsForGivenProxyClient, which takes one integer input and returns a single
 * integer column, r_clientId.
 */
#pragma once
#include "Db/KMDBFamily.h"

/* Same one-column r_clientId shape as JMGetActiveMachinesInCluster, but with its own row type,
   name and stamp. */
#define JMGetClientsForGivenProxyClient_COLUMNS(COL) \
    COL(r_clientId, i)

KMDB_ROW_STRUCT(JMGetClientsForGivenProxyClient, JMGetClientsForGivenProxyClient_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetClientsForGivenProxyClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetClientsForGivenProxyClient);
    static constexpr const char* name = "JMGetClientsForGivenProxyClient";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/JMGetClientsForGivenProxyClient";
    static constexpr const char* procStamp = "00010002028600010000";
    static constexpr const char* columnList = "r_clientId";
    static constexpr const char* structDef = "i|";
    /* One %d for the single kmdb::InInt input. */
    static constexpr const char* inputFormat = "%d";
};
KMDB_SCHEMA_CLASS(JMGetClientsForGivenProxyClient);

class JMGetClientsForGivenProxyClient
    : public KMDBProcedure<JMGetClientsForGivenProxyClient_def, JMGetClientsForGivenProxyClient_t2, kmdb::InInt> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(JMGetClientsForGivenProxyClient);
