-- The media manager's mount paths (disk libraries): id, name (may be empty)
-- and the path. MMMountPathDB reads them to name a disk volume in the media
-- list of a DR backup (getMediasForTXDRJOb). Deployment data: nothing is seeded.
CREATE TABLE IF NOT EXISTS main.MMMountPath (
    MountPathId INTEGER PRIMARY KEY,
    MountPathName TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    MountPath TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
