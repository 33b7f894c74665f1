-- Index servers of the configuration: each named by its server name, its own
-- client (indexServerClientId) and the node client that runs it (clientId),
-- the engine it runs (engineName, for example "Exchange Index"), its base
-- port and type (5: a cluster or cloud index server). DM2GetIndexServers reads
-- it for KMManageDBForJM::getNodeForIndexServer and
-- JMAppMgr::isIndexServerClusterCloud. The indexing services write it.
CREATE TABLE IF NOT EXISTS main.DM2IndexServer (
    serverName TEXT COLLATE TSQL_CI_AS NOT NULL,
    indexServerClientId INTEGER NOT NULL,
    clientId INTEGER NOT NULL,
    cloudId INTEGER NOT NULL DEFAULT 0,
    basePort INTEGER NOT NULL DEFAULT 0,
    engineName TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    serverType INTEGER NOT NULL DEFAULT 0,
    internalCloudName TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS main.ix_DM2IndexServer_client ON DM2IndexServer (indexServerClientId);
