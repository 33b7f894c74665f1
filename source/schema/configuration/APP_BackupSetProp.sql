-- Properties of backup sets, one row per attribute (attrName, attrType, attrVal),
-- modified 0 for the current value. JMGetBackupSetForRepSet finds the source
-- backup set of a replication set by its "FS FileReplication RepSet" property
-- (type 7, the set's id as text) and joins its subclients on componentNameId.
CREATE TABLE IF NOT EXISTS main.APP_BackupSetProp (
    componentNameId INTEGER NOT NULL,
    attrName TEXT COLLATE TSQL_CI_AS,
    attrType INTEGER,
    attrVal TEXT COLLATE TSQL_CI_AS,
    modified INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_APP_BackupSetProp_attr ON APP_BackupSetProp (attrName, attrType, attrVal);
