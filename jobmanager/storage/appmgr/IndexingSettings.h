#pragma once
// Types of the indexing settings of the configuration facade.
#include "platform/msg/AppEnums.h"
#include "platform/records/KMTypes.h"

class ApplicationId;
