-- Stored parameters of failure-reason messages, one row per argument.
-- JMAddJobPendingParam moves a message's staging rows (JMFailureReasonMsgParamTmp)
-- here, JMGetLocalizedMessage fills the catalogue texts from them, and the copy
-- batch of JMDuplicateMessageId inserts into it without a column list, so the
-- column order is part of the contract. Parameters go with their message.
CREATE TABLE IF NOT EXISTS main.JMFailureReasonMsgParam (
    msgId INTEGER NOT NULL REFERENCES JMFailureReasonMsg (id) ON DELETE CASCADE,
    eventid INTEGER,
    position INTEGER NOT NULL,
    type INTEGER,
    size INTEGER,
    data TEXT COLLATE TSQL_CI_AS,
    PRIMARY KEY (msgId, position)
);
