/*
 * Records every job-control call in one process-wide recorder and reaches no job manager. The
 * current script decides init's answer, and the other calls return 0 only after a successful init.
 * Added jobs stay in the client and go with each later stop, wakeup or kill.
 */
#include "platform/task/KMJobCtrlGUIAPI.h"

#include "platform/recording/Recorder.h"

#include <utility>

namespace {

using JobCtrlRecorder = kmrecord::Recorder<kmjobctrl::JobCtrlScript, kmjobctrl::JobCtrlCall>;

JobCtrlRecorder& jobCtrlRecorder()
{
    static JobCtrlRecorder* r = new JobCtrlRecorder;  // lives to the end of the process
    return *r;
}

// Builds one recorded call; init and activate leave the job list empty and the argument at 0.
kmjobctrl::JobCtrlCall jobCtrlCall(const char* action, const std::string& host, long long jobId,
                                   std::vector<long long> jobs = {}, long long argument = 0)
{
    return kmjobctrl::JobCtrlCall{action, host, jobId, std::move(jobs), argument};
}

}  // namespace

namespace kmjobctrl {

void setScript(const JobCtrlScript& script) { jobCtrlRecorder().setScript(script); }
void reset() { jobCtrlRecorder().reset(); }
std::vector<JobCtrlCall> recordedCalls() { return jobCtrlRecorder().calls(); }

}  // namespace kmjobctrl

bool KMJobCtrlGUIAPI::init(const char* hostName)
{
    const std::string host = hostName ? hostName : "";
    const bool connected =
        jobCtrlRecorder().record(jobCtrlCall("init", host, 0), [&](const kmjobctrl::JobCtrlScript& s) {
            return !host.empty() && s.initSucceeds && s.refusedHosts.count(host) == 0;
        });
    // A failed init clears the host, so later calls return -1 even after an earlier success.
    m_host = connected ? host : std::string();
    return connected;
}

int KMJobCtrlGUIAPI::activate(long long jobId)
{
    jobCtrlRecorder().record(jobCtrlCall("activate", m_host, jobId));
    return m_host.empty() ? -1 : 0;
}

void KMJobCtrlGUIAPI::add(long long jobId) { m_jobs.push_back(jobId); }

int KMJobCtrlGUIAPI::stop(long long argument) { return act("stop", argument); }
int KMJobCtrlGUIAPI::wakeup(long long argument) { return act("wakeup", argument); }
int KMJobCtrlGUIAPI::kill(long long argument) { return act("kill", argument); }

int KMJobCtrlGUIAPI::act(const char* action, long long argument)
{
    jobCtrlRecorder().record(jobCtrlCall(action, m_host, 0, m_jobs, argument));
    return m_host.empty() ? -1 : 0;
}
