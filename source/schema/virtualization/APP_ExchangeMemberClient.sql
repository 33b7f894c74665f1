-- The member clients of a Singlex Exchange subclient, one row per member in
-- the order they were added (id): the clients that run its jobs.
-- AppGetExchangeMemberClients lists them for a job of the subclient.
CREATE TABLE IF NOT EXISTS main.APP_ExchangeMemberClient (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    subclientId INTEGER NOT NULL,
    clientId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_APP_ExchangeMemberClient_sc ON APP_ExchangeMemberClient (subclientId);
