-- Properties of clients, one row per attribute, modified 0 for the current
-- value (the layout of the other property tables). JMGetClientPriority reads
-- a client's job priority from its "Job Priority" property.
CREATE TABLE IF NOT EXISTS main.APP_ClientProp (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    componentNameId INTEGER NOT NULL,
    attrName TEXT COLLATE TSQL_CI_AS NOT NULL,
    attrType INTEGER NOT NULL DEFAULT 0,
    attrVal TEXT COLLATE TSQL_CI_AS,
    created INTEGER NOT NULL DEFAULT 0,
    modified INTEGER NOT NULL DEFAULT 0,
    zbpId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_APP_ClientProp_attr ON APP_ClientProp (componentNameId, attrName, modified);
