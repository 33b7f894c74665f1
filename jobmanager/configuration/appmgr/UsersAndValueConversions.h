#pragma once
// Types of the user lookups and value conversions of the configuration facade.
#include "Db/KMDBDataType.h"

#include <string>
#include <vector>
