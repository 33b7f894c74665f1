#pragma once
// Types of the MySQL backup placement.
#include "platform/objmodel/KMTypes.h"

#include <string>
