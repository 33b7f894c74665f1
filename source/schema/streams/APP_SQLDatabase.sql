-- The databases of the SQL agent's instances with their stream settings, one
-- row per database. The SQL agent's components write it; KMSQLDatabase::query
-- reads a database's log-stream count by its id, for
-- JMAppMgr::getSQLLogsStreamCount.
CREATE TABLE IF NOT EXISTS main.APP_SQLDatabase (
    id INTEGER PRIMARY KEY,
    instanceId INTEGER NOT NULL DEFAULT 0,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    logStreams INTEGER NOT NULL DEFAULT 0
);
