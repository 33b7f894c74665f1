-- The media manager's drive pools: JMGetResourceTripletForAtmpt names the drive
-- pool of a job's resource-history row by DrivePoolId (empty for type 10001).
CREATE TABLE IF NOT EXISTS main.MMDrivePool (
    DrivePoolId INTEGER PRIMARY KEY,
    DrivePoolType INTEGER NOT NULL DEFAULT 0,
    DrivePoolName TEXT COLLATE NOCASE
);
