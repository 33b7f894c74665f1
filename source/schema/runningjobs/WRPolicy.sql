-- Policies of agent types 47 and 50: the running-job batches
-- (JMGetRunningBackupJobs, JMGetRunningRestoreJobs, JMGetRunningAdminJobs)
-- take such a job's policy name from here by id instead of from archGroup.
CREATE TABLE IF NOT EXISTS main.WRPolicy (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS
);
