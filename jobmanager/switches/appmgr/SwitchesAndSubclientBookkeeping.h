#pragma once
// Types of the setting switches and the per-subclient bookkeeping.
#include "platform/event/EvEvent.h"
#include "platform/records/KMTypes.h"

#include <string>
#include <vector>

class DBtran;
