#pragma once
// Types of the job type, state and category lookups.
#include "platform/msg/KMJobEnums.h"
