-- The settings of each plan by entity name (such as "Optimize for instant
-- clone"), as text: what AppPlanGetEntityValueV2Wrapper reads. The plan
-- components keep the rows.
CREATE TABLE IF NOT EXISTS main.APP_PlanEntityValue (
    planId INTEGER NOT NULL,
    entityName TEXT COLLATE NOCASE NOT NULL,
    entityValue TEXT,
    PRIMARY KEY (planId, entityName)
);
