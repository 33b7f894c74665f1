-- The deduplication (SIDB) stores that archCopySIDBStore links copies to:
-- the flags word (bit 0x20000000: pruning enabled) that IDXSIDBStoreDB reads
-- and rewrites for the pruning switch of KMManageDBForJM, and the last
-- snapshot time and job that KMMMDBIdxSIDBStoreInfo::setLastSnapTimeForDDB
-- records for updateLastSnapTimeForDDBStores. The media manager writes the rest.
CREATE TABLE IF NOT EXISTS main.IdxSIDBStore (
    SIDBStoreId INTEGER PRIMARY KEY,
    SIDBStoreName TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    flags INTEGER NOT NULL DEFAULT 0,
    lastSnapTime INTEGER NOT NULL DEFAULT 0,
    lastSnapJobId INTEGER NOT NULL DEFAULT 0
);
