#pragma once
// A trigger code of a job dependency. The dependency module gives the codes
// 1, 4, 8, 16, 32, 64 and 128 their meaning; any other value is carried as is
// (stored and removed like JMDEP_CONDITION).
enum JMDependencyCode : int {
    // In queries: every code. Told to callbacks when a trigger went by its id.
    JMDEP_ANY = 0,
    // An awaited job, not checked for a live row; goes with its job's code 8.
    JMDEP_JOB_LINKED = 1,
    // Whatever the caller keys the trigger with; no argument in the reason.
    JMDEP_CONDITION = 4,
    // An awaited job that must be live; the start-up clean-up drops it when
    // that job has no live row any more.
    JMDEP_JOB = 8,
    // An awaited job, shown by the trigger's description; goes with code 8.
    JMDEP_JOB_DESCRIBED = 16,
    // A client coming back online (the trigger holds job 0 and the client).
    JMDEP_CLIENT_ONLINE = 32,
    // Two more kinds of awaited live job, each with a reason of its own.
    JMDEP_LIVE_JOB_64 = 64,
    JMDEP_LIVE_JOB_128 = 128,
};
