#pragma once
// Types of the allocation requests.
#include <list>
#include <string>
