-- Endpoint clients of the drive feature with the web server and index server
-- that serve them: the view the drive-endpoint lookups read by teskClientId.
-- The association is kept by the endpoint components, in
-- APP_TeskDriveWebserver; the view passes its rows through.
CREATE TABLE IF NOT EXISTS main.APP_TeskDriveWebserver (
    teskClientId INTEGER NOT NULL,
    webserverId INTEGER NOT NULL DEFAULT 0,
    webserverUrl TEXT COLLATE TSQL_CI_AS,
    indexServerId INTEGER NOT NULL DEFAULT 0,
    systemDriveType INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_APP_TeskDriveWebserver_client ON APP_TeskDriveWebserver (teskClientId);
CREATE VIEW IF NOT EXISTS main.AppTeskDriveWebserverAssociation AS
SELECT teskClientId, webserverId, webserverUrl, indexServerId, systemDriveType FROM APP_TeskDriveWebserver;
