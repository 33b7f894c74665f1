-- The chunks a job wrote, per archive file and storage-policy copy, with the
-- application size they hold: archChunkAppSizeCalc records that size for
-- JMAppMgr::setChunkAppSize. The media side adds the rows.
CREATE TABLE IF NOT EXISTS main.archChunk (
    id INTEGER PRIMARY KEY,
    jobId INTEGER NOT NULL,
    archFileId INTEGER NOT NULL DEFAULT 0,
    copyId INTEGER NOT NULL DEFAULT 0,
    appSize INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_archChunk_job ON archChunk (jobId);
