/*
 * Maps job states to display names; 5 and 14 share "Suspended", and any other state shows as
 * "State N".
 */
#include "platform/task/JobStateNames.h"

std::string getJobStateName(KMJobState state)
{
    switch (static_cast<int>(state)) {
    case 1:
        return "Running";
    case 4:
        return "Completed";
    case 5:
    case 14:
        return "Suspended";
    default:
        return "State " + std::to_string(static_cast<int>(state));
    }
}
