#pragma once
// Types of the phase definitions and phase tests.
#include "platform/msg/KMJobEnums.h"
