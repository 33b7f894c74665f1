#pragma once
// The job-control client: asks the job manager on the central server to act
// on a job. There is no job manager to reach from this library, so the client
// is a small service of ours: it connects to nothing, records every call for
// kmjobctrl::recordedCalls, and answers init as the host (or a test) scripted
// with kmjobctrl::setScript.
#include <set>
#include <string>
#include <vector>

namespace kmjobctrl {

// One call: what was asked ("init", "activate"), the host the client was
// opened on (the name given to init; "" before a successful init), the job.
struct JobCtrlCall {
    std::string action;
    std::string host;
    long long jobId = 0;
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

private:
    std::string m_host;  // "" until init succeeds
};
