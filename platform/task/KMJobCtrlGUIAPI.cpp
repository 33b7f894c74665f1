#include "platform/task/KMJobCtrlGUIAPI.h"

#include <mutex>
#include <utility>

namespace {

struct State {
    std::mutex lock;
    kmjobctrl::JobCtrlScript script;
    std::vector<kmjobctrl::JobCtrlCall> calls;
};

State& state()
{
    static State* s = new State;  // lives to the end of the process
    return *s;
}

void record(State& s, const char* action, const std::string& host, long long jobId,
            std::vector<long long> jobs = {}, long long argument = 0)
{
    kmjobctrl::JobCtrlCall call;
    call.action = action;
    call.host = host;
    call.jobId = jobId;
    call.jobs = std::move(jobs);
    call.argument = argument;
    s.calls.push_back(std::move(call));
}

}  // namespace

namespace kmjobctrl {

void setScript(const JobCtrlScript& script)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script = script;
}

void reset()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script = JobCtrlScript();
    s.calls.clear();
}

std::vector<JobCtrlCall> recordedCalls()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

}  // namespace kmjobctrl

bool KMJobCtrlGUIAPI::init(const char* hostName)
{
    const std::string host = hostName ? hostName : "";
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "init", host, 0);
    const bool connected = !host.empty() && s.script.initSucceeds && s.script.refusedHosts.count(host) == 0;
    m_host = connected ? host : std::string();
    return connected;
}

int KMJobCtrlGUIAPI::activate(long long jobId)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "activate", m_host, jobId);
    return m_host.empty() ? -1 : 0;
}

void KMJobCtrlGUIAPI::add(long long jobId) { m_jobs.push_back(jobId); }

int KMJobCtrlGUIAPI::stop(long long argument) { return act("stop", argument); }
int KMJobCtrlGUIAPI::wakeup(long long argument) { return act("wakeup", argument); }
int KMJobCtrlGUIAPI::kill(long long argument) { return act("kill", argument); }

int KMJobCtrlGUIAPI::act(const char* action, long long argument)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, action, m_host, 0, m_jobs, argument);
    return m_host.empty() ? -1 : 0;
}
