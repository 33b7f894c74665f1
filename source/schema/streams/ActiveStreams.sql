-- One row per data stream of a job, status 1 while the stream is active. Other
-- components write it; KMManageDBForJM::doesJobHaveActiveStream counts a job's
-- active rows ("jobId = .. AND zorbitId = .. AND status = 1").
CREATE TABLE IF NOT EXISTS main.ActiveStreams (
    jobId INTEGER NOT NULL,
    zorbitId INTEGER NOT NULL,
    status INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_ActiveStreams_job ON ActiveStreams (jobId, zorbitId, status);
