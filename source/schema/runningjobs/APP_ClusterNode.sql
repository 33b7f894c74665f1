-- The nodes of a clustered client: one row per node client, with whether the
-- node is active. A node is active while the cluster service reports it up
-- (isActive 1); it writes 0 when the node goes down or leaves, and removes the
-- row when the node is taken out of the cluster. JMGetActiveMachinesInCluster
-- lists the active nodes for areJobsRunningForClient.
CREATE TABLE IF NOT EXISTS main.APP_ClusterNode (
    clusterClientId INTEGER NOT NULL,
    nodeClientId INTEGER NOT NULL,
    isActive INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (clusterClientId, nodeClientId)
);
