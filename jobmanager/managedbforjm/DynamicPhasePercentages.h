#pragma once
// Types of the dynamic phase percentages operation.
#include "platform/objmodel/KMTypes.h"

#include <string>

class DBtran;
