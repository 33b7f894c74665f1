-- Client groups of the configuration, by id with their names. The
-- job-throttle settings of a group apply to its member clients
-- (JMGetClientThrottleSettings names the group whose limits it answers).
CREATE TABLE IF NOT EXISTS main.APP_ClientGroup (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
