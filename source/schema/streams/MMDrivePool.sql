-- The media manager's drive pools: JMGetResourceTripletForAtmpt names the drive
-- pool of a job's resource-history row by DrivePoolId (empty for type 10001).
-- Each pool belongs to a master pool (MasterPoolId) and is served by one media
-- agent (ClientId): MMS2GetMediaAgentsForMagLib lists a library's media agents
-- through them.
CREATE TABLE IF NOT EXISTS main.MMDrivePool (
    DrivePoolId INTEGER PRIMARY KEY,
    DrivePoolType INTEGER NOT NULL DEFAULT 0,
    DrivePoolName TEXT COLLATE TSQL_CI_AS,
    MasterPoolId INTEGER NOT NULL DEFAULT 0,
    ClientId INTEGER NOT NULL DEFAULT 0
);
