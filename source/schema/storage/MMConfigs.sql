-- The media manager's configuration parameters by name (nValue the integer
-- value): MMConfigsDB::getConfigParamValue reads them, among them
-- MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS. The media manager writes it.
CREATE TABLE IF NOT EXISTS main.MMConfigs (
    name TEXT PRIMARY KEY COLLATE TSQL_CI_AS,
    nValue INTEGER NOT NULL DEFAULT 0
);
