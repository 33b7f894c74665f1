-- Instances of a client's agents, one row per instance: APP_Application.instance
-- and APP_InstanceProp.componentNameId refer to id; the job listings select the
-- instance's name by id.
CREATE TABLE IF NOT EXISTS main.APP_InstanceName (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS
);
