-- The last job id handed out, in one row that only grows; TM_GetNextJobId
-- moves it on. Made once: on a database that already holds jobs it starts
-- at the largest job id found, so no existing id is handed out again.
CREATE TABLE IF NOT EXISTS main.TM_JobIdCounter (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    lastJobId INTEGER NOT NULL
);
INSERT OR IGNORE INTO main.TM_JobIdCounter (id, lastJobId)
    SELECT 1, MAX(IFNULL((SELECT MAX(jobId) FROM main.JMJobStats), 0), IFNULL((SELECT MAX(jobId) FROM main.TM_Jobs), 0), 0);
