#pragma once
// Types the install-job operations take.
#include "platform/msg/KMJobEnums.h"

#include <vector>
