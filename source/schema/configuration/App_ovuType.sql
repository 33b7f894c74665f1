-- Agent types, their display names, and whether a job of the type counts as
-- a valid CWE job (the running-job listings read the name). Names
-- are case-insensitive here, so this one table also answers to APP_OvuType.
CREATE TABLE IF NOT EXISTS main.App_ovuType (
    type INTEGER PRIMARY KEY,
    isCWEjobValid INTEGER NOT NULL DEFAULT 0,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
