-- The content-indexing clouds of each zorbit, in the order they were added
-- (a cloud id may be listed more than once; the first listing names it):
-- ContentIndexEngine::getCloudList reads them for
-- KMManageDBForJM::getCloudNameFromId. The indexing services write it.
CREATE TABLE IF NOT EXISTS main.DM2ContentIndexCloud (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cloudId INTEGER NOT NULL,
    cloudName TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    zorbitId INTEGER NOT NULL DEFAULT 2
);
