-- The media agents of a Flurry (deduplicated-copy) job, one row per copy,
-- media agent and side (isReader 1 the reading side, 0 the writing side).
-- JMSetFlurryMAs fills it from the job's ArchJobStreamStatus rows when
-- JMAppMgr::saveOptionsForFlurryJob runs it; the media components read it.
CREATE TABLE IF NOT EXISTS main.JMFlurryJobMAs (
    jobId INTEGER NOT NULL,
    copyId INTEGER NOT NULL,
    mediaAgentId INTEGER NOT NULL,
    isReader INTEGER NOT NULL,
    PRIMARY KEY (jobId, copyId, mediaAgentId, isReader)
);
