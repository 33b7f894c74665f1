-- The media manager's reservations, one row per reserved resource: the copy
-- and stream it serves, the volume, media and drive, the media agent's client
-- (MMHostId), the master and drive pools, and when it was reserved (the media
-- manager's datetime). MMResourceToJob links a reservation to the resource
-- controllers of the jobs that hold it. JMGetJobResources lists a job's held
-- reservations from here (KMManageDBForJM::updateResources and
-- getDriveNameForRCID); the media-agent procedures find the media agents of
-- jobs here too.
CREATE TABLE IF NOT EXISTS main.MMResource (
    ReservationId INTEGER PRIMARY KEY,
    CopyId INTEGER NOT NULL DEFAULT 0,
    StreamId INTEGER NOT NULL DEFAULT 0,
    VolumeId INTEGER NOT NULL DEFAULT 0,
    MediaId INTEGER NOT NULL DEFAULT 0,
    DriveId INTEGER NOT NULL DEFAULT 0,
    MMHostId INTEGER NOT NULL DEFAULT 0,
    MasterPoolId INTEGER NOT NULL DEFAULT 0,
    DrivePoolId INTEGER NOT NULL DEFAULT 0,
    ReservationTime TEXT
);
-- The media agents' reservations are looked up by agent.
CREATE INDEX IF NOT EXISTS main.ix_MMResource_host ON MMResource (MMHostId);
