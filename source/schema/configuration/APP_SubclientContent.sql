-- Content of subclients, one row per entry: the entries of one content type
-- in the order they were added (id). The SharePoint farm member list is built
-- from a farm subclient's entries of content type 21.
CREATE TABLE IF NOT EXISTS main.APP_SubclientContent (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    subclientId INTEGER NOT NULL,
    contentType INTEGER NOT NULL,
    data TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS main.ix_APP_SubclientContent_sc ON APP_SubclientContent (subclientId, contentType);
