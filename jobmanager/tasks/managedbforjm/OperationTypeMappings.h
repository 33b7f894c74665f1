#pragma once
// Types of the task-to-job code mappings.
#include "platform/msg/TMMsgEnums.h"
