-- Which agentless policy a live job runs for: the job manager writes a row
-- when it starts such a job; the row goes with the job's live row.
-- JMChkJobRunningForAgentlessPolicy counts the running jobs of a policy here.
CREATE TABLE IF NOT EXISTS main.JMJobAgentlessPolicy (
    jobId INTEGER NOT NULL,
    zorbitId INTEGER NOT NULL,
    policyId INTEGER NOT NULL,
    PRIMARY KEY (jobId, zorbitId, policyId),
    FOREIGN KEY (jobId, zorbitId) REFERENCES JMJobInfo (jobId, zorbitId) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS main.JMJobAgentlessPolicy_policyId ON JMJobAgentlessPolicy (policyId);
