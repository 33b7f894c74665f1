-- Operation windows: when kinds of operation may not run. A row with a
-- zorbitId other than 0 is a rule of that whole zorbit; any other row is set
-- on one entity at one rule level (platform/opwindow/OperationWindowRule.h
-- says which id each level names). operations is a bit set of operation
-- codes; the window opens on the days of dayMask (bit 0 Sunday, UTC) from
-- startTime to endTime, seconds after midnight UTC. JMAppMgr's
-- operation-window checks read it through OperationWindowRule.
CREATE TABLE IF NOT EXISTS main.APP_OperationWindowRule (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    zorbitId INTEGER NOT NULL DEFAULT 0,
    ruleLevel INTEGER NOT NULL DEFAULT 1,
    entityId INTEGER NOT NULL DEFAULT 0,
    appType INTEGER NOT NULL DEFAULT 0,
    operations INTEGER NOT NULL,
    dayMask INTEGER NOT NULL DEFAULT 127,
    startTime INTEGER NOT NULL DEFAULT 0,
    endTime INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS main.ix_APP_OperationWindowRule_entity ON APP_OperationWindowRule (ruleLevel, entityId);
CREATE INDEX IF NOT EXISTS main.ix_APP_OperationWindowRule_zorbit ON APP_OperationWindowRule (zorbitId);
