-- Which clients may reach which: one row per privileged client and the
-- client it was granted access to. App_UpdateClientAccessControl adds the
-- pairs; the components that open client-to-client sessions read them.
CREATE TABLE IF NOT EXISTS main.APP_ClientAccessControl (
    privilegedClientId INTEGER NOT NULL,
    accessedClientId INTEGER NOT NULL,
    PRIMARY KEY (privilegedClientId, accessedClientId)
);
