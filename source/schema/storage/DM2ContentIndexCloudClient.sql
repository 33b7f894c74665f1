-- The clients of each content-indexing cloud with their flag word (bit value
-- 4: the client serves the cloud), in the order they were added:
-- ContentIndexEngine::getCloudClientList reads a cloud's for
-- KMManageDBForJM::getClientIDForInfoMgmtTaggingJob. The indexing services
-- write it.
CREATE TABLE IF NOT EXISTS main.DM2ContentIndexCloudClient (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cloudId INTEGER NOT NULL,
    clientId INTEGER NOT NULL,
    flags INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_DM2ContentIndexCloudClient_cloud ON DM2ContentIndexCloudClient (cloudId);
