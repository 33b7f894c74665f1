-- What GetAppTypesForAppGroup(appGroup, flag) returns: the agent types of an
-- application group.
CREATE TABLE IF NOT EXISTS main.APP_AppGroupAppType (
    appGroupId INTEGER NOT NULL,
    appTypeId INTEGER NOT NULL,
    PRIMARY KEY (appGroupId, appTypeId)
);
