#pragma once
// Types of the job priorities.
#include "platform/msg/KMJobEnums.h"

class DBtran;

// A job's priority: one digit each for the client, the agent type and the
// operation, and the three-digit number combined from them.
struct JMPriorityReturn {
    int clientPriority = 0;
    int appPriority = 0;
    int opPriority = 0;
    int combPriority = 0;
};
