// Built after the shared constants, destroyed before them.
#include "jobmanager/JMFileConstants.h"

#include "jobmanager/dependencies/jmjobdependency/DependencyState.h"

namespace jmjobdependency {

KmCriticalSection dataLinkLock;
std::vector<CallbackFunction> callbackFunctions;

}  // namespace jmjobdependency
