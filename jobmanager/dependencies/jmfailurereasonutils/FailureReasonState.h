#pragma once
// The failure-reason module's own log context, for its source files only
// (not part of the library's interface).
#include "platform/event/EvEvent.h"

namespace jmfailurereasonutils {

extern EvEvent eventHandler;

}  // namespace jmfailurereasonutils
