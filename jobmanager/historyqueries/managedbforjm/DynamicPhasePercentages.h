#pragma once
// Types of the dynamic phase percentages operation.
#include "platform/records/KMTypes.h"

#include <string>

class DBtran;
