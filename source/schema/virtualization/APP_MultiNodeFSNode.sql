-- The member clients of a multi-node file-system configuration, in the order
-- they were added (id). AppGetBackupConfigNodes lists them.
CREATE TABLE IF NOT EXISTS main.APP_MultiNodeFSNode (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    subclientId INTEGER NOT NULL,
    clientId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_APP_MultiNodeFSNode_sc ON APP_MultiNodeFSNode (subclientId);
