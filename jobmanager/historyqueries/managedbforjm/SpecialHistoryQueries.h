#pragma once
// Types of the special-purpose backup history queries: the row of the
// procedure whose rows GetBkpJobIdsUpToEndTime hands back.
#include "Db/Proc/JMGetBkpJobIdsUpToEndTime.h"

#include <vector>
