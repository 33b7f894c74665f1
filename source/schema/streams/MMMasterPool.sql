-- The media manager's master pools: JMGetResourceTripletForAtmpt goes from a
-- resource-history row's MasterPoolId to its library; MMS2GetMediaAgentsForMagLib
-- goes from a library to its master pools and names them.
CREATE TABLE IF NOT EXISTS main.MMMasterPool (
    MasterPoolId INTEGER PRIMARY KEY,
    LibraryId INTEGER NOT NULL DEFAULT 0,
    MasterPoolName TEXT COLLATE TSQL_CI_AS
);
