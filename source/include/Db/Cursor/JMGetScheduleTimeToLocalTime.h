/*
 * Converts a local time, given as an integer, into Unix time in UTC using the time zone of the
 * given client, and returns it as the single int column UTCTime_out. The batch turns the integer
 * into a DATETIME with dbo.GetDateTime, shifts it with dbo.LocalToUTCTime and the zone from
 * dbo.getClientTimezone, then converts it back with dbo.getUnixTime.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define JMGetScheduleTimeToLocalTime_COLUMNS(COL) \
    COL(UTCTime_out, i)

KMDB_ROW_STRUCT(JMGetScheduleTimeToLocalTime, JMGetScheduleTimeToLocalTime_COLUMNS, KMDB_COPY_MEMBERWISE);

struct JMGetScheduleTimeToLocalTime_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(JMGetScheduleTimeToLocalTime);
    static constexpr const char* name = "JMGetScheduleTimeToLocalTime";
    static constexpr int headerType = KMDB_CURSOR;
    static constexpr const char* headerPath = "source/include/Db/Cursor/JMGetScheduleTimeToLocalTime";
    static constexpr const char* columnList = "UTCTime_out";
    // One int column, matching the single value the final SELECT returns.
    static constexpr const char* structDef = "i|";
    static constexpr const char* cursorTemplate =
        "SET NOCOUNT ON \nDECLARE @localTime DATETIME \nDECLARE @UTCTime   DATETIME \nDECLARE @LocalTimeInt   integer \n"
        "DECLARE @ClientId   integer \nSET @LocalTimeInt = %d \nSET @ClientId = %d \n"
        "SET @LocalTime =  dbo.GetDateTime(@LocalTimeInt) \n"
        "SET @UTCTime = dbo.LocalToUTCTime( @LocalTime, dbo.getClientTimezone(@ClientId)) \n"
        "SELECT dbo.getUnixTime(@UTCTime) \n\tSET NOCOUNT OFF";
};
KMDB_SCHEMA_CLASS(JMGetScheduleTimeToLocalTime);

// Arguments: the local time as an integer, the client whose time zone applies.
class JMGetScheduleTimeToLocalTime
    : public KMDBCursor<JMGetScheduleTimeToLocalTime_def, JMGetScheduleTimeToLocalTime_t2, kmdb::CurInt, kmdb::CurInt> {
public:
    using KMDBCursor::KMDBCursor;
};
KMDB_REGISTER(JMGetScheduleTimeToLocalTime);
