#pragma once
// Types of the backup cycle queries: the platform's job codes.
#include "platform/records/KMTypes.h"
