-- Configuration policies by kind: policyType (2: content indexing) and
-- agentPolicyType, the kind of agent they configure.
-- ConfigurationPolicy::getNodesAssociatedForConfigurationPolicy finds a
-- policy here by its id and both kinds.
CREATE TABLE IF NOT EXISTS main.APP_ConfigurationPolicy (
    id INTEGER PRIMARY KEY,
    name TEXT COLLATE TSQL_CI_AS NOT NULL DEFAULT '',
    policyType INTEGER NOT NULL,
    agentPolicyType INTEGER NOT NULL
);
