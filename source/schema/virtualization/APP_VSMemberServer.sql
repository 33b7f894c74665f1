-- The member servers (proxies) configured for a virtual-server subclient
-- (entityType 7, entityId the subclient) or instance (entityType 5, entityId
-- the instance), in the order they were added. AppGetVSMemberServers lists
-- them; AppGetVSAProxiesVersionInfo lists a client's.
CREATE TABLE IF NOT EXISTS main.APP_VSMemberServer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entityType INTEGER NOT NULL,
    entityId INTEGER NOT NULL,
    clientId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_APP_VSMemberServer_entity ON APP_VSMemberServer (entityType, entityId);
