-- The build each client runs, one row per client that reported one: the
-- install components write it; simGetVersionOfClient reads it beside the
-- client's release.
CREATE TABLE IF NOT EXISTS main.simClientBuild (
    clientId INTEGER PRIMARY KEY,
    buildId TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
