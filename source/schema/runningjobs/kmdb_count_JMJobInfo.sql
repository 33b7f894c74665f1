-- The live jobs (JMJobInfo rows) counted by zorbit, state and operation type,
-- kept by the triggers below in the same transaction as the rows, counted
-- afresh below whenever installation runs this file (a file whose stamp shows
-- the schema installed runs none of it), and by the database layer when it
-- opens a file whose counts differ from the rows.
-- getTotalNumberOfJobsActiveJobs relies on it: the database layer answers a
-- COUNT(*) of JMJobInfo whose condition tests only these columns by summing
-- the groups it selects, while JMJobInfo and every trigger listed for it in
-- kmdb_kept_by exist. A group is found with IS, so that NULLs make a group of
-- their own, as GROUP BY makes them. A REPLACE that removes a row fires the
-- delete trigger because the layer's connections turn recursive triggers on.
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
CREATE TABLE IF NOT EXISTS kmdb_kept_by (kept TEXT NOT NULL COLLATE TSQL_CI_AS, trigger TEXT NOT NULL COLLATE TSQL_CI_AS,
    PRIMARY KEY (kept, trigger));
DELETE FROM kmdb_kept_by WHERE kept = 'kmdb_count_JMJobInfo';
INSERT INTO kmdb_kept_by (kept, trigger) VALUES ('kmdb_count_JMJobInfo', 'kmdb_count_JMJobInfo_insert'),
    ('kmdb_count_JMJobInfo', 'kmdb_count_JMJobInfo_delete'), ('kmdb_count_JMJobInfo', 'kmdb_count_JMJobInfo_update');
DELETE FROM kmdb_count_JMJobInfo;
INSERT INTO kmdb_count_JMJobInfo SELECT zorbitId, state, opType, COUNT(*) FROM JMJobInfo GROUP BY zorbitId, state, opType;
