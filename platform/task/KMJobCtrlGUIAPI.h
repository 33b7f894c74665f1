#pragma once
// The job-control client: asks the job manager on the central server to act
// on a job, or on a set of jobs added one by one. There is no job manager to reach from this library, so the client
// is a small service of ours: it connects to nothing, records every call for
// kmjobctrl::recordedCalls, and answers init as the host (or a test) scripted
// with kmjobctrl::setScript.
#include <set>
#include <string>
#include <vector>

namespace kmjobctrl {

// One call: what was asked ("init", "activate", "stop", "wakeup", "kill"),
// the host the client was opened on (the name given to init; "" before a
// successful init), the job (activate), the jobs added before the call
// (stop, wakeup, kill) and the call's argument.
struct JobCtrlCall {
    std::string action;
    std::string host;
    long long jobId = 0;
    std::vector<long long> jobs;
    long long argument = 0;
};

struct JobCtrlScript {
    bool initSucceeds = true;          // init answers this for every host...
    std::set<std::string> refusedHosts;  // ...but these, which it refuses
};

// Replaces the answers (process-wide; safe from any thread).
void setScript(const JobCtrlScript& script);
// Back to the defaults above, and no calls recorded.
void reset();
std::vector<JobCtrlCall> recordedCalls();

}  // namespace kmjobctrl

class KMJobCtrlGUIAPI {
public:
    KMJobCtrlGUIAPI() = default;
    KMJobCtrlGUIAPI(const KMJobCtrlGUIAPI&) = delete;
    KMJobCtrlGUIAPI& operator=(const KMJobCtrlGUIAPI&) = delete;

    // Opens the client on the job manager of that host. True when connected;
    // a null or empty name is refused.
    bool init(const char* hostName);
    // Asks the job manager to activate an inactive job: 0 when the request
    // was sent, -1 when the client is not connected.
    int activate(long long jobId);
    // Adds a job to the set the next stop, wakeup or kill acts on.
    void add(long long jobId);
    // Suspend, resume or kill the jobs added: 0 when the request was sent,
    // -1 when the client is not connected.
    int stop(long long argument);
    int wakeup(long long argument);
    int kill(long long argument);

private:
    int act(const char* action, long long argument);

    std::string m_host;  // "" until init succeeds
    std::vector<long long> m_jobs;
};
