-- The aging requests procedure 182145919 was asked for, one row per request:
-- the subclient whose old snapshots are to be pruned and when it was asked
-- (seconds). Nothing here prunes: the media manager's aging reads the rows.
CREATE TABLE IF NOT EXISTS main.MMAgeJobsRequest (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    subclientId INTEGER NOT NULL,
    requestTime INTEGER NOT NULL DEFAULT 0
);
