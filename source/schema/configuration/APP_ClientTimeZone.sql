-- Each client's time zone as its offset from UTC in minutes: what the
-- schedule-time conversion (getClientTimezone, JMGetScheduleTimeToLocalTime)
-- reads. A client without a row is on UTC. A client whose zone keeps
-- daylight-saving time has its POSIX rule in tzRule (e.g.
-- "CET-1CEST,M3.5.0,M10.5.0/3"), which then stands instead of the offset.
CREATE TABLE IF NOT EXISTS main.APP_ClientTimeZone (
    clientId INTEGER PRIMARY KEY,
    utcOffsetMinutes INTEGER NOT NULL DEFAULT 0,
    tzRule TEXT COLLATE TSQL_CI_AS
);
