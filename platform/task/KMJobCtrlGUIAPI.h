#pragma once
// The job-control client: connects to the job manager of the central server
// and asks it to act on jobs. There is no job manager to reach here, so it is
// a small service of ours: it records every connection and every request for
// kmjobctrl::recordedCalls, and the host (or a test) may script a refused
// connection with kmjobctrl::setScript.
#include <string>
#include <vector>

namespace kmjobctrl {

// One call that reached the client: "init" (host), "activate" (jobs holds
// the one job), or "stop", "wakeup", "kill" (jobs holds the jobs added
// before it, in order; argument is the call's argument).
struct JobCtrlCall {
    std::string action;
    std::string host;
    std::vector<long long> jobs;
    long long argument = 0;
};

struct JobCtrlScript {
    bool initSucceeds = true;  // false: every init is refused
};

// Replaces the script (process-wide; safe from any thread).
void setScript(const JobCtrlScript& script);
// Back to the default script, and no calls recorded.
void reset();
std::vector<JobCtrlCall> recordedCalls();

}  // namespace kmjobctrl

// Built per use; not shared between threads.
class KMJobCtrlGUIAPI {
public:
    KMJobCtrlGUIAPI() = default;

    // True when connected to the job manager on that host: never for a
    // missing or empty name, or when the script refuses.
    bool init(const char* hostName);
    // Asks the job manager to activate an inactive job; 0, or -1 when not
    // connected.
    int activate(long long jobId);
    // Adds a job to the set the next stop, wakeup or kill acts on.
    void add(long long jobId);
    // Suspend, resume or kill the jobs added; 0, or -1 when not connected
    // (nothing is asked then).
    int stop(long long argument);
    int wakeup(long long argument);
    int kill(long long argument);

    const std::vector<long long>& jobs() const { return m_jobs; }

private:
    int act(const char* action, long long argument);

    std::string m_host;
    bool m_connected = false;
    std::vector<long long> m_jobs;
};
