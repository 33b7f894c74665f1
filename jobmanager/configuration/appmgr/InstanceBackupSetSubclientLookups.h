#pragma once
// Types of the instance, backup-set and subclient lookups.
#include "platform/records/KMTypes.h"

#include <list>
#include <string>
