-- The settings of each plan by entity name (such as "Optimize for instant
-- clone"), as text: what AppPlanGetEntityValueV2Wrapper reads. The plan
-- components keep the rows.
CREATE TABLE IF NOT EXISTS main.APP_PlanEntityValue (
    planId INTEGER NOT NULL,
    entityName TEXT COLLATE TSQL_CI_AS NOT NULL,
    entityValue TEXT COLLATE TSQL_CI_AS,
    PRIMARY KEY (planId, entityName)
);
