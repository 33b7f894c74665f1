#pragma once
// Types the replication, pruning and power-on operations take.
#include "objmodel/KMApplication.h"
#include "platform/task/EvTask.h"

#include <string>
#include <vector>
