#pragma once
// Process-wide state of the dependency module, for its own source files only
// (not part of the library's interface).
#include "jobmanager/JMDependencyCode.h"
#include "platform/lock/KmCriticalSection.h"

#include <vector>

namespace jmjobdependency {

using CallbackFunction = void (*)(JMDependencyCode);

// Held around every job-data-link operation.
extern KmCriticalSection dataLinkLock;
// Told which dependency code fired. No lock of its own: callbacks are added
// and removed while no other thread fires them.
extern std::vector<CallbackFunction> callbackFunctions;

}  // namespace jmjobdependency
