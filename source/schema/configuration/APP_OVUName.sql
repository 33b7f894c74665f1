-- Component names of a client's agents; component properties refer to id.
CREATE TABLE IF NOT EXISTS main.APP_OVUName (
    id INTEGER PRIMARY KEY,
    clientId INTEGER NOT NULL,
    appTypeId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_APP_OVUName_client ON APP_OVUName (clientId, appTypeId);
