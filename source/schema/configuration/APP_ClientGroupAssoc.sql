-- Which clients belong to which client groups; a client may be in several.
CREATE TABLE IF NOT EXISTS main.APP_ClientGroupAssoc (
    clientGroupId INTEGER NOT NULL,
    clientId INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS main.ux_APP_ClientGroupAssoc ON APP_ClientGroupAssoc (clientGroupId, clientId);
CREATE INDEX IF NOT EXISTS main.ix_APP_ClientGroupAssoc_client ON APP_ClientGroupAssoc (clientId);
