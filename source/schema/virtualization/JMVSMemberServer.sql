-- The member servers (proxies) chosen for one virtual-server job, in the
-- order they were added; they take the place of the subclient's.
-- AppGetVSMemberServers lists them first.
CREATE TABLE IF NOT EXISTS main.JMVSMemberServer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    jobId INTEGER NOT NULL,
    clientId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_JMVSMemberServer_job ON JMVSMemberServer (jobId);
