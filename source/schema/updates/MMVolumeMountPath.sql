-- The mount path each disk volume lives on. MMMountPathDB::getInfoByVolId
-- finds a volume's mount path through it. Written by the media manager.
CREATE TABLE IF NOT EXISTS main.MMVolumeMountPath (
    VolumeId INTEGER PRIMARY KEY,
    MountPathId INTEGER NOT NULL
);
