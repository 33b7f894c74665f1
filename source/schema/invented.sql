-- Objects the library's SQL reads that no family declares. Installed after the
-- families' tables; every statement must be safe to run again.

-- Operations: one row per agent type and operation type; JMPhase.opTableId
-- refers to id. The phase lookup selects one id by (appTypeType, operation),
-- so that pair is unique.
CREATE TABLE IF NOT EXISTS main.JMOpTable (
    id INTEGER PRIMARY KEY,
    appTypeType INTEGER NOT NULL,
    operation INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS main.ux_JMOpTable_type_operation ON JMOpTable (appTypeType, operation);

-- Agent types, their display names, and whether a job of the type counts as
-- a valid CWE job (the running-job listings read the name). Names
-- are case-insensitive here, so this one table also answers to APP_OvuType.
CREATE TABLE IF NOT EXISTS main.App_ovuType (
    type INTEGER PRIMARY KEY,
    isCWEjobValid INTEGER NOT NULL DEFAULT 0,
    name TEXT COLLATE NOCASE NOT NULL DEFAULT ''
);

-- Component names of a client's agents; component properties refer to id.
CREATE TABLE IF NOT EXISTS main.APP_OVUName (
    id INTEGER PRIMARY KEY,
    clientId INTEGER NOT NULL,
    appTypeId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_APP_OVUName_client ON APP_OVUName (clientId, appTypeId);

-- Reference copies made from a job of an application.
CREATE TABLE IF NOT EXISTS main.JMReferenceCopy (
    refAppId INTEGER NOT NULL,
    refJobId INTEGER NOT NULL,
    zorbitId INTEGER NOT NULL,
    tempRefTime INTEGER NOT NULL DEFAULT 0,
    flag INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_JMReferenceCopy_ref ON JMReferenceCopy (refAppId, refJobId, zorbitId);

-- What GetAppTypesForAppGroup(appGroup, flag) returns: the agent types of an
-- application group.
CREATE TABLE IF NOT EXISTS main.APP_AppGroupAppType (
    appGroupId INTEGER NOT NULL,
    appTypeId INTEGER NOT NULL,
    PRIMARY KEY (appGroupId, appTypeId)
);
