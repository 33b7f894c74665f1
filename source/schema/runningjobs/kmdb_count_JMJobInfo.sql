-- The live jobs (JMJobInfo rows) counted by zorbit, state and operation type,
-- kept by the triggers below in the same transaction as the rows, and
-- counted afresh at every installation. getTotalNumberOfJobsActiveJobs
-- relies on it: the database layer answers a COUNT(*) of JMJobInfo whose
-- condition tests only these columns by summing the groups it selects. A
-- group is found with IS, so that NULLs make a group of their own, as GROUP
-- BY makes them.
CREATE TABLE IF NOT EXISTS kmdb_count_JMJobInfo (zorbitId INTEGER, state INTEGER, opType INTEGER, n INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS kmdb_count_JMJobInfo_groups ON kmdb_count_JMJobInfo (zorbitId, state, opType);
CREATE TRIGGER IF NOT EXISTS kmdb_count_JMJobInfo_insert AFTER INSERT ON JMJobInfo
BEGIN
    INSERT INTO kmdb_count_JMJobInfo SELECT NEW.zorbitId, NEW.state, NEW.opType, 0 WHERE NOT EXISTS
        (SELECT 1 FROM kmdb_count_JMJobInfo WHERE zorbitId IS NEW.zorbitId AND state IS NEW.state AND opType IS NEW.opType);
    UPDATE kmdb_count_JMJobInfo SET n = n + 1
        WHERE zorbitId IS NEW.zorbitId AND state IS NEW.state AND opType IS NEW.opType;
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_JMJobInfo_delete AFTER DELETE ON JMJobInfo
BEGIN
    UPDATE kmdb_count_JMJobInfo SET n = n - 1
        WHERE zorbitId IS OLD.zorbitId AND state IS OLD.state AND opType IS OLD.opType;
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_JMJobInfo_update AFTER UPDATE OF zorbitId, state, opType ON JMJobInfo
WHEN OLD.zorbitId IS NOT NEW.zorbitId OR OLD.state IS NOT NEW.state OR OLD.opType IS NOT NEW.opType
BEGIN
    UPDATE kmdb_count_JMJobInfo SET n = n - 1
        WHERE zorbitId IS OLD.zorbitId AND state IS OLD.state AND opType IS OLD.opType;
    INSERT INTO kmdb_count_JMJobInfo SELECT NEW.zorbitId, NEW.state, NEW.opType, 0 WHERE NOT EXISTS
        (SELECT 1 FROM kmdb_count_JMJobInfo WHERE zorbitId IS NEW.zorbitId AND state IS NEW.state AND opType IS NEW.opType);
    UPDATE kmdb_count_JMJobInfo SET n = n + 1
        WHERE zorbitId IS NEW.zorbitId AND state IS NEW.state AND opType IS NEW.opType;
END;
DELETE FROM kmdb_count_JMJobInfo;
INSERT INTO kmdb_count_JMJobInfo SELECT zorbitId, state, opType, COUNT(*) FROM JMJobInfo GROUP BY zorbitId, state, opType;
