-- What makes two rows of a workflow the same, for the inserts that count a
-- duplicate key (101/102) as "already present": saveMaterializeJobsList,
-- saveFDCJobsList and JMSaveJobIdForInlineCopy. A row that names a processed
-- job is the same as another of the same workflow and zorbit, application,
-- processed job and zorbit, child operation type and step. The identity is
-- written once, when the row is inserted, into JMJobWF.rowIdentity, which is
-- unique: a second insert of the same row fails with a duplicate key (102)
-- and leaves nothing behind, while updates never touch it, so a child's rows
-- may be re-pointed (updateWFDBbyChildJobId) or handed over (updateJMJobWF)
-- freely. Rows without a processed job (the restore-into-VM rows, child
-- operation type 89) keep no identity and are never refused.
CREATE UNIQUE INDEX IF NOT EXISTS main.ux_JMJobWF_rowIdentity ON JMJobWF (rowIdentity);
CREATE TRIGGER IF NOT EXISTS main.JMJobWFRowIdentity AFTER INSERT ON JMJobWF
WHEN NEW.processedJobId <> 0
BEGIN
    UPDATE JMJobWF SET rowIdentity = NEW.jobId || ':' || NEW.zorbitId || ':' || NEW.applicationId || ':' ||
        NEW.processedJobId || ':' || NEW.processedZorbitId || ':' || NEW.childOpType || ':' || NEW.step
    WHERE rowid = NEW.rowid;
END;
