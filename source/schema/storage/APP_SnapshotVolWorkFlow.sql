-- The workflows of snapshot volumes: each one's name and the host its
-- snapshots are mounted on. SnapshotVolWorkFlow reads them for
-- JMAppMgr::getWorkFlowName and getWorkFlowMountHost.
CREATE TABLE IF NOT EXISTS main.APP_SnapshotVolWorkFlow (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS,
    mountHostName TEXT COLLATE TSQL_CI_AS
);
