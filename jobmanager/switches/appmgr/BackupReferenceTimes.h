#pragma once
// Types of the backup reference times and last job ids.
#include "platform/records/KMTypes.h"

// The last successful full, incremental and synthetic-full jobs of an
// application (0: none).
struct PrevBkpLvlJobs {
    long long fullJobId = 0;
    long long incrJobId = 0;
    long long synthFullJobId = 0;
};
