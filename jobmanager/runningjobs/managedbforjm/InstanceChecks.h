#pragma once
// Types of the instance, backup-set and subclient checks: the id lists they
// append to.
#include "platform/records/KMTypes.h"

#include <list>
#include <vector>
