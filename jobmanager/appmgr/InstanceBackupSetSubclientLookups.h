#pragma once
// Types of the instance, backup-set and subclient lookups.
#include "platform/objmodel/KMTypes.h"

#include <list>
#include <string>
