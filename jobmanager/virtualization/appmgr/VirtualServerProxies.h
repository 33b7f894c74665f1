#pragma once
// Types of the proxy lookups of subclients: the agent type they are asked by.
#include "platform/records/KMTypes.h"

#include <string>
