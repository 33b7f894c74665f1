-- The operation types whose jobs are SRM (storage resource manager) jobs:
-- deployment data, nothing is seeded. JMGetSRMJobActivityLevel counts the
-- running jobs of these types for GetSRMJobActivityLevel.
CREATE TABLE IF NOT EXISTS main.JMSRMOperationType (
    opType INTEGER PRIMARY KEY
);
