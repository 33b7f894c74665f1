#pragma once
// Types of the operation-window checks.
#include "platform/event/EvEvent.h"
#include "platform/records/KMTypes.h"

#include <vector>
