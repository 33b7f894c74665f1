#pragma once
// Types of the subclient configuration flags.
#include "objmodel/KMApplication.h"
#include "platform/records/KMTypes.h"

#include <string>
#include <vector>

class ApplicationId;

// The pre/post command phases of a job; those not listed have no command.
enum KMPrePostCmdPhase : int {
    ANYPREIFIND = 1,
    ANYPOSTIFIND = 2,
    ANYPREBACKUP = 3,
    ANYPOSTBACKUP = 4,
    ANYPRETRANLOG = 9,
    ANYPOSTTRANLOG = 10,
};
