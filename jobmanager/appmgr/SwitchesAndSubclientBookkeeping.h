#pragma once
// Types of the setting switches and the per-subclient bookkeeping.
#include "platform/event/EvEvent.h"
#include "platform/objmodel/KMTypes.h"

#include <string>
#include <vector>

class DBtran;
