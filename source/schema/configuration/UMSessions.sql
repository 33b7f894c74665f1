-- The live sessions of programs that drive the system through the SDK, one
-- row per session GUID: the session services write them when a session
-- opens and drop them when it closes. FSDK_GetSessionInfo reads them to find
-- the user behind a validated SDK token.
CREATE TABLE IF NOT EXISTS main.UMSessions (
    sessionGuid TEXT COLLATE TSQL_CI_AS PRIMARY KEY,
    userId INTEGER NOT NULL DEFAULT 0,
    clientHostName TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    lastAccessTime INTEGER NOT NULL DEFAULT 0,
    timeout INTEGER NOT NULL DEFAULT 0,
    lastLocation TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
