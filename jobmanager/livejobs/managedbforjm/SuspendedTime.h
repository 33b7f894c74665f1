#pragma once
// Types of the suspended-time bookkeeping.
#include "platform/msg/KMJobEnums.h"

class DBtran;
