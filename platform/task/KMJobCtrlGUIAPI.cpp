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

void record(const char* action, const std::string& host, std::vector<long long> jobs, long long argument)
{
    kmjobctrl::JobCtrlCall call;
    call.action = action;
    call.host = host;
    call.jobs = std::move(jobs);
    call.argument = argument;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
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
    record("init", host, {}, 0);
    bool succeeds;
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        succeeds = s.script.initSucceeds;
    }
    m_connected = succeeds && !host.empty();
    m_host = m_connected ? host : std::string();
    return m_connected;
}

int KMJobCtrlGUIAPI::activate(long long jobId)
{
    if (!m_connected)
        return -1;
    record("activate", m_host, {jobId}, 0);
    return 0;
}

void KMJobCtrlGUIAPI::add(long long jobId) { m_jobs.push_back(jobId); }

int KMJobCtrlGUIAPI::stop(long long argument) { return act("stop", argument); }
int KMJobCtrlGUIAPI::wakeup(long long argument) { return act("wakeup", argument); }
int KMJobCtrlGUIAPI::kill(long long argument) { return act("kill", argument); }

int KMJobCtrlGUIAPI::act(const char* action, long long argument)
{
    if (!m_connected)
        return -1;
    record(action, m_host, m_jobs, argument);
    return 0;
}
