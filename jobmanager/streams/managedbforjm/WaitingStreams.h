#pragma once
// Types of the waiting-stream operations: the reasons a stream waits come as
// a list of message containers.
#include "platform/event/EvEvent.h"

#include <list>
#include <string>

enum KMJobType : int;  // 6 and 25 address a stream by both its sides
