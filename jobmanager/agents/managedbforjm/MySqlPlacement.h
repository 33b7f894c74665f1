#pragma once
// Types of the MySQL backup placement.
#include "platform/records/KMTypes.h"

#include <string>
