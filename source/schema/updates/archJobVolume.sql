-- The volumes each job wrote, as the media manager records them: copy, volume
-- and its flags, medium, unique id, barcode, media type (10001: a disk volume
-- on a mount path) and media flags. archVolumeByJob reads a job's rows for the
-- media list of a DR backup (getMediasForTXDRJOb).
CREATE TABLE IF NOT EXISTS main.archJobVolume (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    jobId INTEGER NOT NULL,
    archCopyId INTEGER NOT NULL DEFAULT 0,
    volumeId INTEGER NOT NULL DEFAULT 0,
    volumeFlags INTEGER NOT NULL DEFAULT 0,
    mediaId INTEGER NOT NULL DEFAULT 0,
    uniqueId TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    barCode TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    mediaTypeId INTEGER NOT NULL DEFAULT 0,
    mediaFlags INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_archJobVolume_job ON archJobVolume (jobId);
