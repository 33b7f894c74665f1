-- Job-throttle settings of a client (entityType 1) or a client group
-- (entityType 2): option bits (1 throttling on, 2 immediate jobs left out, as
-- KM_PROP_JOB_THROTTLE_ENABLED and KM_PROP_JOB_THROTTLE_EXCLUDE_IMMD_JOBS) and
-- the limits of running data and log backups. JMGetClientThrottleSettings
-- answers from it; the console writes it.
CREATE TABLE IF NOT EXISTS main.APP_JobThrottleSettings (
    entityType INTEGER NOT NULL,
    entityId INTEGER NOT NULL,
    throttleFlags INTEGER NOT NULL DEFAULT 0,
    dataThreshold INTEGER NOT NULL DEFAULT 0,
    logThreshold INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (entityType, entityId)
);
