-- The operating systems clients run (APP_Client.simOperatingSystemId refers
-- to id), with the family each belongs to ("AIX", "Linux", "Windows"...): the
-- AIX test (KMSimOperatingSystem::IsAIX, JMAppMgr::isClientAIX) reads the
-- family. The install manager keeps the rows.
CREATE TABLE IF NOT EXISTS main.simOperatingSystem (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS,
    osFamily TEXT COLLATE TSQL_CI_AS
);
