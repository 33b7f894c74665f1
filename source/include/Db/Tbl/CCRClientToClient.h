/*
 * Declares CCRClientToClient, one row per directed link from one client interface to another
 * client interface for a service type. Hop count, delay, enablement, flag, error code, and update,
 * online and offline times describe that link. The five key columns double as the sort order, in
 * the same sequence.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define CCRClientToClient_COLUMNS(COL) \
    COL(FromClientId, i) \
    COL(FromClientInterfaceName, s, 256) \
    COL(ToClientId, i) \
    COL(ToClientInterfaceName, s, 256) \
    COL(NumberOfNWHops, i) \
    COL(NWDelayInMilliSec, i) \
    COL(LastUpdateTime, x) \
    COL(IsEnabled, i) \
    COL(Flag, i) \
    COL(errorCode, i) \
    COL(lastOnlineTime, x) \
    COL(serviceType, i) \
    COL(IsDip, i) \
    COL(lastOfflineTime, x)

KMDB_ROW_STRUCT(CCRClientToClient, CCRClientToClient_COLUMNS, KMDB_COPY_MEMBERWISE);

struct CCRClientToClient_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(CCRClientToClient);
    static constexpr const char* name = "CCRClientToClient";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/CCRClientToClient";
    static constexpr const char* revision = "1.14.200.2";
    static constexpr const char* orderBy = "FromClientId, ToClientId, FromClientInterfaceName, ToClientInterfaceName, serviceType";
    static constexpr const char* columnList = "FromClientId, FromClientInterfaceName, ToClientId, ToClientInterfaceName, NumberOfNWHops, NWDelayInMilliSec, LastUpdateTime, IsEnabled, Flag, errorCode, lastOnlineTime, serviceType, IsDip, lastOfflineTime";
    static constexpr const char* structDef = "i|s256|i|s256|i|i|x|i|i|i|x|i|i|x|";
    /* Both interface names and serviceType are part of the key. So one pair of clients may hold
       several rows, one per interface pair and service type, and swapping From and To gives a
       separate row. */
    static constexpr const char* keys[] = {"FromClientId", "ToClientId", "FromClientInterfaceName", "ToClientInterfaceName", "serviceType"};
};
KMDB_SCHEMA_CLASS(CCRClientToClient);

class CCRClientToClient : public KMDBTable<CCRClientToClient_def, CCRClientToClient_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(CCRClientToClient);
