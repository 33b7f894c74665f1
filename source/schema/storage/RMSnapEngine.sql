-- The replication manager's snapshot engines and their types (4: Resonar):
-- ReplicationMgr::QuerySnapEngineInfo reads an engine by id for
-- JMAppMgr::getReplicationPolicyInfo. The replication manager writes it.
CREATE TABLE IF NOT EXISTS main.RMSnapEngine (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    engineType INTEGER NOT NULL DEFAULT 0
);
