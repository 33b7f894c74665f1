#pragma once
// Types of the throttling counts: the application record they are asked for.
#include "objmodel/KMApplication.h"

#include <string>
