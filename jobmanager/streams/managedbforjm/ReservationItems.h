#pragma once
// Types of the reservation items.
#include <string>
#include <vector>
