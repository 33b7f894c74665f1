-- The sub-stores (partitions) of each deduplication store and the media agent
-- that hosts each one, with the time its deduplication database was last
-- backed up. IDXSIDBSubStoreDB::getSIDBSubStoresToBackupOnMA lists a media
-- agent's sub-stores whose store had a snapshot (IdxSIDBStore.lastSnapTime)
-- after that backup, for KMManageDBForJM::doesMANeedDDBBackup. The media
-- manager writes it.
CREATE TABLE IF NOT EXISTS main.IdxSIDBSubStore (
    SubStoreId INTEGER PRIMARY KEY,
    SIDBStoreId INTEGER NOT NULL,
    ClientId INTEGER NOT NULL,
    lastDDBBackupTime INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_IdxSIDBSubStore_client ON IdxSIDBSubStore (ClientId);
