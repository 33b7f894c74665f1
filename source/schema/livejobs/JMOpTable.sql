-- Operations: one row per agent type and operation type; JMPhase.opTableId
-- refers to id. The phase lookup selects one id by (appTypeType, operation),
-- so that pair is unique.
CREATE TABLE IF NOT EXISTS main.JMOpTable (
    id INTEGER PRIMARY KEY,
    appTypeType INTEGER NOT NULL,
    operation INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS main.ux_JMOpTable_type_operation ON JMOpTable (appTypeType, operation);
