-- The replication manager's snapshot-replication policies: each names its
-- snapshot engine (RMSnapEngine), its copy-manager type (5 OSSV, 6 SnapVault),
-- whether it keeps several destinations and a further attribute handed to the
-- job manager unread. ReplicationMgr::QueryReplicationPolicy reads a policy
-- by id for the replication-policy checks of JMAppMgr. The replication
-- manager writes it.
CREATE TABLE IF NOT EXISTS main.RMReplicationPolicy (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    attribute INTEGER NOT NULL DEFAULT 0,
    snapEngineId INTEGER NOT NULL DEFAULT 0,
    multipleDestination INTEGER NOT NULL DEFAULT 0,
    copyManagerType INTEGER NOT NULL DEFAULT 0
);
