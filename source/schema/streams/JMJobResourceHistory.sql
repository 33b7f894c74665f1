-- The resources (reservation, stream, volume, media, drive, media-agent host,
-- master pool, drive pool) each phase and attempt of a job held, per copy;
-- ReleaseTime 0 while held. A server view on the central database, read,
-- inserted into and updated through the JMJobResourceHistory family; here a
-- table, because SQLite reports no changed rows for writes to a view that
-- INSTEAD OF triggers carry out, and the updaters tell 100 from 0. The resource
-- triplet cursor (JMGetResourceTripletForAtmpt) reads it by job, zorbit,
-- phase and attempt.
CREATE TABLE IF NOT EXISTS main.JMJobResourceHistory (
    jobId INTEGER,
    zorbitId INTEGER,
    phaseNum INTEGER,
    attemptNum INTEGER,
    reservationId INTEGER,
    StreamId INTEGER,
    VolumeId INTEGER,
    MediaId INTEGER,
    DriveId INTEGER,
    ClientId INTEGER,
    MasterPoolId INTEGER,
    DrivePoolId INTEGER,
    ReservationTime INTEGER,
    ReservationType INTEGER,
    totalCompBytes INTEGER,
    totalUncompBytes INTEGER,
    copyId INTEGER,
    ReleaseTime INTEGER,
    RMTimeStamp INTEGER,
    modifiedTime INTEGER
);
-- Every read and write of it selects a job's rows, most by zorbit, phase and
-- attempt as well.
CREATE INDEX IF NOT EXISTS main.ix_JMJobResourceHistory_job ON JMJobResourceHistory (jobId, zorbitId, phaseNum, attemptNum);
-- Reopening a held reservation's rows selects by job, phase, attempt and
-- reservation, whatever the zorbit.
CREATE INDEX IF NOT EXISTS main.ix_JMJobResourceHistory_reservation ON JMJobResourceHistory (jobId, phaseNum, attemptNum, reservationId);
