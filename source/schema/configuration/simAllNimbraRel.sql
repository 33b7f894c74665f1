-- Software releases, one row per release the system knows: id and its name
-- (such as 9.0). APP_Client.releaseId refers to id; simGetVersionOfClient
-- reads a client's release name from it.
CREATE TABLE IF NOT EXISTS main.simAllNimbraRel (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
