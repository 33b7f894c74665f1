-- Job-error rules: what the job manager decides when a job meets an error
-- (decision) for an error code, by rule name, for one entity or every one
-- (entityId 0) and one operation type or every one (opType 0).
-- App_JobErrorControlManager::getJobErrorRules answers from it, for
-- JMAppMgr::getJobErrorDecisionRules.
CREATE TABLE IF NOT EXISTS main.APP_JobErrorRule (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ruleName TEXT COLLATE TSQL_CI_AS NOT NULL,
    entityId INTEGER NOT NULL DEFAULT 0,
    opType INTEGER NOT NULL DEFAULT 0,
    errorCode INTEGER NOT NULL DEFAULT 0,
    decision INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_APP_JobErrorRule_name ON APP_JobErrorRule (ruleName, entityId);
