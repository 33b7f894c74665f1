-- The rows of the RunningBackups view (a live backup's JMBkpJobInfo row with
-- its job's JMJobInfo row) counted by the job's state, kept by the triggers
-- below in the same transaction as the rows, counted afresh below whenever
-- installation runs this file (a file whose stamp shows the schema installed
-- runs none of it), and by the database layer when it opens a file whose
-- counts differ from the rows. GetRunningAndWaitingBackupCount relies on it:
-- the database layer answers a COUNT(*) of the view whose condition tests only
-- the state by summing the groups it selects, while every trigger listed for
-- it in kmdb_kept_by exists and the view is the one kmdb_kept_view records:
-- the view as installation last made it (a view another program made again
-- with a filter, or a table in its place, is counted row by row).
-- A pair is counted while both its rows exist: whichever of the two goes
-- first takes it off, and the other then finds it gone. A job's delete
-- cascades to its backup row before the job's AFTER DELETE triggers run, so
-- the job takes its pair off before; a REPLACE that removes a row fires these
-- delete triggers too, since the layer's connections turn recursive triggers
-- on.
CREATE TABLE IF NOT EXISTS kmdb_count_RunningBackups (state INTEGER, n INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS kmdb_count_RunningBackups_groups ON kmdb_count_RunningBackups (state);
CREATE TRIGGER IF NOT EXISTS kmdb_count_RunningBackups_backup_insert AFTER INSERT ON JMBkpJobInfo
BEGIN
    INSERT INTO kmdb_count_RunningBackups SELECT j.state, 0 FROM JMJobInfo j
        WHERE j.jobId = NEW.jobId AND j.zorbitId = NEW.zorbitId
        AND NOT EXISTS (SELECT 1 FROM kmdb_count_RunningBackups c WHERE c.state IS j.state);
    UPDATE kmdb_count_RunningBackups SET n = n + 1
        WHERE EXISTS (SELECT 1 FROM JMJobInfo j WHERE j.jobId = NEW.jobId AND j.zorbitId = NEW.zorbitId)
        AND state IS (SELECT j.state FROM JMJobInfo j WHERE j.jobId = NEW.jobId AND j.zorbitId = NEW.zorbitId);
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_RunningBackups_backup_delete AFTER DELETE ON JMBkpJobInfo
BEGIN
    UPDATE kmdb_count_RunningBackups SET n = n - 1
        WHERE EXISTS (SELECT 1 FROM JMJobInfo j WHERE j.jobId = OLD.jobId AND j.zorbitId = OLD.zorbitId)
        AND state IS (SELECT j.state FROM JMJobInfo j WHERE j.jobId = OLD.jobId AND j.zorbitId = OLD.zorbitId);
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_RunningBackups_backup_update AFTER UPDATE OF jobId, zorbitId ON JMBkpJobInfo
WHEN OLD.jobId IS NOT NEW.jobId OR OLD.zorbitId IS NOT NEW.zorbitId
BEGIN
    UPDATE kmdb_count_RunningBackups SET n = n - 1
        WHERE EXISTS (SELECT 1 FROM JMJobInfo j WHERE j.jobId = OLD.jobId AND j.zorbitId = OLD.zorbitId)
        AND state IS (SELECT j.state FROM JMJobInfo j WHERE j.jobId = OLD.jobId AND j.zorbitId = OLD.zorbitId);
    INSERT INTO kmdb_count_RunningBackups SELECT j.state, 0 FROM JMJobInfo j
        WHERE j.jobId = NEW.jobId AND j.zorbitId = NEW.zorbitId
        AND NOT EXISTS (SELECT 1 FROM kmdb_count_RunningBackups c WHERE c.state IS j.state);
    UPDATE kmdb_count_RunningBackups SET n = n + 1
        WHERE EXISTS (SELECT 1 FROM JMJobInfo j WHERE j.jobId = NEW.jobId AND j.zorbitId = NEW.zorbitId)
        AND state IS (SELECT j.state FROM JMJobInfo j WHERE j.jobId = NEW.jobId AND j.zorbitId = NEW.zorbitId);
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_RunningBackups_job_insert AFTER INSERT ON JMJobInfo
WHEN EXISTS (SELECT 1 FROM JMBkpJobInfo b WHERE b.jobId = NEW.jobId AND b.zorbitId = NEW.zorbitId)
BEGIN
    INSERT INTO kmdb_count_RunningBackups SELECT NEW.state, 0
        WHERE NOT EXISTS (SELECT 1 FROM kmdb_count_RunningBackups WHERE state IS NEW.state);
    UPDATE kmdb_count_RunningBackups SET n = n + 1 WHERE state IS NEW.state;
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_RunningBackups_job_delete BEFORE DELETE ON JMJobInfo
WHEN EXISTS (SELECT 1 FROM JMBkpJobInfo b WHERE b.jobId = OLD.jobId AND b.zorbitId = OLD.zorbitId)
BEGIN
    UPDATE kmdb_count_RunningBackups SET n = n - 1 WHERE state IS OLD.state;
END;
CREATE TRIGGER IF NOT EXISTS kmdb_count_RunningBackups_job_update AFTER UPDATE OF jobId, zorbitId, state ON JMJobInfo
WHEN OLD.jobId IS NOT NEW.jobId OR OLD.zorbitId IS NOT NEW.zorbitId OR OLD.state IS NOT NEW.state
BEGIN
    UPDATE kmdb_count_RunningBackups SET n = n - 1
        WHERE state IS OLD.state
        AND EXISTS (SELECT 1 FROM JMBkpJobInfo b WHERE b.jobId = OLD.jobId AND b.zorbitId = OLD.zorbitId);
    INSERT INTO kmdb_count_RunningBackups SELECT NEW.state, 0
        WHERE EXISTS (SELECT 1 FROM JMBkpJobInfo b WHERE b.jobId = NEW.jobId AND b.zorbitId = NEW.zorbitId)
        AND NOT EXISTS (SELECT 1 FROM kmdb_count_RunningBackups WHERE state IS NEW.state);
    UPDATE kmdb_count_RunningBackups SET n = n + 1
        WHERE state IS NEW.state
        AND EXISTS (SELECT 1 FROM JMBkpJobInfo b WHERE b.jobId = NEW.jobId AND b.zorbitId = NEW.zorbitId);
END;
CREATE TABLE IF NOT EXISTS kmdb_kept_by (kept TEXT NOT NULL COLLATE TSQL_CI_AS, trigger TEXT NOT NULL COLLATE TSQL_CI_AS,
    PRIMARY KEY (kept, trigger));
DELETE FROM kmdb_kept_by WHERE kept = 'kmdb_count_RunningBackups';
INSERT INTO kmdb_kept_by (kept, trigger) VALUES
    ('kmdb_count_RunningBackups', 'kmdb_count_RunningBackups_backup_insert'),
    ('kmdb_count_RunningBackups', 'kmdb_count_RunningBackups_backup_delete'),
    ('kmdb_count_RunningBackups', 'kmdb_count_RunningBackups_backup_update'),
    ('kmdb_count_RunningBackups', 'kmdb_count_RunningBackups_job_insert'),
    ('kmdb_count_RunningBackups', 'kmdb_count_RunningBackups_job_delete'),
    ('kmdb_count_RunningBackups', 'kmdb_count_RunningBackups_job_update');
CREATE TABLE IF NOT EXISTS kmdb_kept_view (kept TEXT PRIMARY KEY COLLATE TSQL_CI_AS, definition TEXT NOT NULL);
INSERT OR REPLACE INTO kmdb_kept_view (kept, definition)
    SELECT 'kmdb_count_RunningBackups', sql FROM sqlite_master WHERE type = 'view' AND name = 'RunningBackups';
DELETE FROM kmdb_count_RunningBackups;
INSERT INTO kmdb_count_RunningBackups SELECT j.state, COUNT(*) FROM JMBkpJobInfo b
    JOIN JMJobInfo j ON j.jobId = b.jobId AND j.zorbitId = b.zorbitId GROUP BY j.state;
