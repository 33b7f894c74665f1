#pragma once
// Types of the index-server lookups.
#include <string>
#include <vector>
