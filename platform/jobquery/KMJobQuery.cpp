/*
 * Gives the job-query client its calls through one process-wide recorder. The recorder logs every
 * call, and for the allocation question it also hands back the installed answerer. The client then
 * calls that answerer itself with its stored host.
 */
#include "platform/jobquery/KMJobQuery.h"

#include "platform/recording/Recorder.h"

#include <utility>

namespace {

using JobQueryRecorder = kmrecord::Recorder<kmjobquery::Answerer, kmjobquery::Call>;

JobQueryRecorder& jobQueryRecorder()
{
    static JobQueryRecorder* r = new JobQueryRecorder;  // lives to the end of the process
    return *r;
}

}  // namespace

bool KMJobQuery::init(const std::string& hostName)
{
    jobQueryRecorder().record(kmjobquery::Call{"init", hostName, 0});
    m_host = hostName;
    // An empty host name is still recorded and stored, but init reports failure.
    return !m_host.empty();
}

bool KMJobQuery::areResourcesAllocatedOnMediaAgent(unsigned long clientId, bool& allocated)
{
    allocated = false;
    // The answerer runs outside the lock: it may take its time, or ask again.
    const kmjobquery::Answerer answerer =
        jobQueryRecorder().record(kmjobquery::Call{"areResourcesAllocatedOnMediaAgent", m_host, clientId},
                          [](const kmjobquery::Answerer& installed) { return installed; });
    if (!answerer)
        return false;
    bool answer = false;
    // When the answerer fails, allocated keeps the false set on entry.
    if (!answerer(m_host, clientId, answer))
        return false;
    allocated = answer;
    return true;
}

namespace kmjobquery {

void setAnswerer(Answerer answerer) { jobQueryRecorder().setScript(std::move(answerer)); }
std::vector<Call> recordedCalls() { return jobQueryRecorder().calls(); }
void clearRecordedCalls() { jobQueryRecorder().clearCalls(); }

}  // namespace kmjobquery
