#pragma once
// Types the DR backup operations take.
#include "platform/records/KMTypes.h"

#include <string>
#include <vector>
