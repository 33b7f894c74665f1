// Built after the shared constants, destroyed before them.
#include "jobmanager/JMFileConstants.h"

#include "jobmanager/dependencies/jmfailurereasonutils/FailureReasonState.h"

namespace jmfailurereasonutils {

EvEvent eventHandler;

}  // namespace jmfailurereasonutils
