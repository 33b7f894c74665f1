-- The records of site replications fed by virtual-server backups, one row per
-- replicated virtual machine: the replication it belongs to (GUID), the
-- virtual-server subclient that feeds it, the source VM and, once one
-- exists, its destination VM (NULL: none yet). status: 1 completed,
-- 11 running, 2 pending; replicationState: the fail-over state (1, 6, 8 and
-- 15 make the record a fail-over source); lastRestoreTime: the last restore
-- into the destination, as decimal text (NULL: never). VSASiteReplication
-- reads and rewrites the rows; procedure 518937344 lists a subclient's.
CREATE TABLE IF NOT EXISTS main.APP_VSASiteReplication (
    replicationId INTEGER PRIMARY KEY,
    replicationGuid TEXT COLLATE TSQL_CI_AS NOT NULL,
    subclientId INTEGER NOT NULL DEFAULT 0,
    sourceVmGuid TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    destinationVmGuid TEXT COLLATE TSQL_CI_AS,
    status INTEGER NOT NULL DEFAULT 2,
    replicationState INTEGER NOT NULL DEFAULT 0,
    lastRestoreTime TEXT
);
CREATE INDEX IF NOT EXISTS main.ix_APP_VSASiteReplication_guid ON APP_VSASiteReplication (replicationGuid);
CREATE INDEX IF NOT EXISTS main.ix_APP_VSASiteReplication_sc ON APP_VSASiteReplication (subclientId);
