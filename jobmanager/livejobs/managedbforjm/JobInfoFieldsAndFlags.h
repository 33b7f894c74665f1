#pragma once
// Types of the job info fields and flags.
#include "platform/task/EvTask.h"
