-- Advanced settings of entities: a switch or value per entity (its type and
-- id), category and name, one row each. AdvancedSettingsHelper::get reads
-- them; the proxy choice of snapshot backups
-- (JMAppMgr::getSnapBackupProxyConfiguation) asks for "UseDataPathMAForProxy"
-- of a client and "bNetworkShare_LANFree" of the local zorbit.
CREATE TABLE IF NOT EXISTS main.APP_AdvancedSetting (
    entityType INTEGER NOT NULL,
    entityId INTEGER NOT NULL,
    category TEXT COLLATE TSQL_CI_AS NOT NULL,
    name TEXT COLLATE TSQL_CI_AS NOT NULL,
    value TEXT COLLATE TSQL_CI_AS,
    UNIQUE (entityType, entityId, category, name)
);
