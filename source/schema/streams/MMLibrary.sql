-- The media manager's libraries: JMGetResourceTripletForAtmpt names a master
-- pool's library by its AliasName.
CREATE TABLE IF NOT EXISTS main.MMLibrary (
    LibraryId INTEGER PRIMARY KEY,
    AliasName TEXT COLLATE TSQL_CI_AS
);
