// Helpers of the live-job tests that need the failure-reason module.
#include "LiveJobMessages.h"
#include "support/LiveJobsSupport.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

int storeMessage(long long jobId, int messageId)
{
    EvMessageContainer message;
    message.SetMessageID(messageId, true);
    JMFailureReasonUtils::_tagFailureReasonKBHelper circumstances;
    return JMFailureReasonUtils::insertFailureReason(jobId, circumstances, &message, nullptr, nullptr);
}
