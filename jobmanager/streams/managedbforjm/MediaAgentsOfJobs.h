#pragma once
// Types of the media-agent operations: the response messages and the
// platform's operation type and backup level.
#include "platform/msg/Messages.h"
#include "platform/records/KMTypes.h"

#include <list>
#include <string>
