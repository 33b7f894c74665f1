/*
 * Declares the procedure FSDK_GetSessionInfo: a text, an int and a wide-text input, answered by
 * rows of eight columns, ints and texts of sizes 511, 256, 256 and 4097.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define FSDK_GetSessionInfo_COLUMNS(COL) \
    COL(errorCode, i) \
    COL(userId, i) \
    COL(userName, s, 511) \
    COL(userGuid, s, 256) \
    COL(clientHostName, s, 256) \
    COL(lastAccessTime, i) \
    COL(timeout, i) \
    COL(lastLocation, s, 4097)

KMDB_ROW_STRUCT(FSDK_GetSessionInfo, FSDK_GetSessionInfo_COLUMNS, KMDB_COPY_MEMBERWISE);

struct FSDK_GetSessionInfo_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(FSDK_GetSessionInfo);
    static constexpr const char* name = "FSDK_GetSessionInfo";
    static constexpr int headerType = KMDB_PROCEDURE;
    static constexpr const char* headerPath = "source/include/Db/Proc/FSDK_GetSessionInfo";
    static constexpr const char* procStamp = "00d:0000000000000000";
    static constexpr const char* columnList = "errorCode, userId, userName, userGuid, clientHostName, lastAccessTime, timeout, lastLocation";
    static constexpr const char* structDef = "i|i|s511|s256|s256|i|i|s4097|";
    /* The third input, a kmdb::InNText, is written N'%s', so the text goes in as an N-prefixed
       literal, unlike the plain '%s' of the first input, a kmdb::InText. */
    static constexpr const char* inputFormat = "'%s',%d,N'%s'";
};
KMDB_SCHEMA_CLASS(FSDK_GetSessionInfo);

class FSDK_GetSessionInfo : public KMDBProcedure<FSDK_GetSessionInfo_def, FSDK_GetSessionInfo_t2, kmdb::InText, kmdb::InInt, kmdb::InNText> {
public:
    using KMDBProcedure::KMDBProcedure;
};
KMDB_REGISTER(FSDK_GetSessionInfo);
