#pragma once
// Display names of job states, as the job-control screens show them.
#include "platform/msg/KMJobEnums.h"

#include <string>

// A state without a name of its own is shown by its number.
std::string getJobStateName(KMJobState state);
