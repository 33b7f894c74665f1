-- The client nodes associated with a configuration policy, in the order
-- they were associated (the nodes of a multi-node content-indexing policy).
-- ConfigurationPolicy::getNodesAssociatedForConfigurationPolicy lists them.
CREATE TABLE IF NOT EXISTS main.APP_ConfigurationPolicyNode (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    policyId INTEGER NOT NULL REFERENCES APP_ConfigurationPolicy (id) ON DELETE CASCADE,
    clientId INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS main.ix_APP_ConfigurationPolicyNode_policy ON APP_ConfigurationPolicyNode (policyId);
