-- The media manager's drives: JMGetJobResources names the drive of a
-- reservation (the job's drive list, KMManageDBForJM::getDriveNameForRCID)
-- and reports its drive type.
CREATE TABLE IF NOT EXISTS main.MMDrive (
    DriveId INTEGER PRIMARY KEY,
    DriveName TEXT COLLATE TSQL_CI_AS,
    DriveTypeId INTEGER NOT NULL DEFAULT 0
);
