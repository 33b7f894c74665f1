-- The sync status of each subclient's sync group: the status (a value of the
-- message enum SyncStatusType) that the last job reported, and that job.
-- AppUpdateStatusForSync writes it; the endpoint components read it.
CREATE TABLE IF NOT EXISTS main.App_SyncGroupStatus (
    subclientId INTEGER PRIMARY KEY,
    status INTEGER NOT NULL DEFAULT 0,
    jobId INTEGER NOT NULL DEFAULT 0
);
