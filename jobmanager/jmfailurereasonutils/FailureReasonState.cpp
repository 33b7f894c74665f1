// Built after the shared constants, destroyed before them.
#include "jobmanager/JMFileConstants.h"

#include "jobmanager/jmfailurereasonutils/FailureReasonState.h"

namespace jmfailurereasonutils {

EvEvent eventHandler;

}  // namespace jmfailurereasonutils
