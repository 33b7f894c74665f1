-- The multi-node configuration of a file-system subclient that several
-- clients back up together: configValue is handed to the job manager as is
-- (NULL: none), nodeLimit is the number of nodes the configuration allows
-- (NULL: none recorded). Its members are the rows of APP_MultiNodeFSNode.
-- AppGetBackupConfigNodes answers from both.
CREATE TABLE IF NOT EXISTS main.APP_MultiNodeFSConfig (
    subclientId INTEGER PRIMARY KEY,
    configValue INTEGER,
    nodeLimit INTEGER
);
