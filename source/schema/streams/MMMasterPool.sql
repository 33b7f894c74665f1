-- The media manager's master pools: JMGetResourceTripletForAtmpt goes from a
-- resource-history row's MasterPoolId to its library.
CREATE TABLE IF NOT EXISTS main.MMMasterPool (
    MasterPoolId INTEGER PRIMARY KEY,
    LibraryId INTEGER NOT NULL DEFAULT 0
);
