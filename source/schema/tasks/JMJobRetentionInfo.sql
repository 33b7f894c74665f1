-- The retention options a job was started with, kept past the job's option
-- rows: JMAddJobRetentionInfo copies them here.
CREATE TABLE IF NOT EXISTS main.JMJobRetentionInfo (
    jobId INTEGER NOT NULL,
    zorbitId INTEGER NOT NULL,
    attributeId INTEGER NOT NULL,
    attributeName TEXT COLLATE TSQL_CI_AS NOT NULL,
    attributeValueInt INTEGER NOT NULL DEFAULT 0,
    attributeValue TEXT COLLATE TSQL_CI_AS
);
