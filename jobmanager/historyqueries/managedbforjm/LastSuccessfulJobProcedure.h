#pragma once
// Types of the last-successful-job procedure's callers: the platform's job codes.
#include "platform/records/KMTypes.h"
