-- Catalogue texts of event message ids, one row per locale and message id.
-- JMGetLocalizedMessage fills the text of a failure-reason message's messageId in
-- the asked locale with the message's parameters (JMFailureReasonMsgParam) and
-- returns errorCode beside it (empty when the message has none). Deployment
-- data: nothing is seeded.
CREATE TABLE IF NOT EXISTS main.MessageCatalog (
    localeId INTEGER NOT NULL,
    messageId INTEGER NOT NULL,
    messageText TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    errorCode TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    PRIMARY KEY (localeId, messageId)
);
