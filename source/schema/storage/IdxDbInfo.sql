-- The index servers of each index database, keyed by the GUID the database
-- is kept under (a backup set's, or a subclient's when its backup set keeps
-- one per subclient): the index-database cache (I2::Utils::IdxDbInfoCache)
-- reads a key's rows in insertion order, one record per server with the
-- engine types it serves the database with. The indexing services write it.
CREATE TABLE IF NOT EXISTS main.IdxDbInfo (
    dbKey TEXT COLLATE TSQL_CI_AS NOT NULL,
    serverName TEXT COLLATE TSQL_CI_AS NOT NULL,
    engineType INTEGER NOT NULL DEFAULT 1,
    dbPath TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS main.ix_IdxDbInfo_dbKey ON IdxDbInfo (dbKey);
