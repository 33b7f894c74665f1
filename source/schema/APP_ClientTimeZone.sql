-- Each client's time zone as its offset from UTC in minutes: what the
-- schedule-time conversion (getClientTimezone, JMGetScheduleTimeToLocalTime)
-- reads. A client without a row is on UTC.
CREATE TABLE IF NOT EXISTS main.APP_ClientTimeZone (
    clientId INTEGER PRIMARY KEY,
    utcOffsetMinutes INTEGER NOT NULL DEFAULT 0
);
