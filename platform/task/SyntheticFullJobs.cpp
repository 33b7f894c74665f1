// Synthetic-full requests to the task service, recorded in the process.
#include "platform/task/EvTask.h"

#include <mutex>

namespace {

// State shared by every request function, each of which holds mutex; while refuse is set, new
// requests fail without being recorded.
struct Requests {
    std::mutex mutex;
    std::vector<EvTask::SyntheticFullRequest> list;
    bool refuse = false;
};

Requests& requests()
{
    // Allocated once and never deleted, so it is never destroyed at process exit.
    static Requests* r = new Requests;
    return *r;
}

}  // namespace

bool EvTask::startSyntheticFullJob(int kind, int subclientId, bool full)
{
    Requests& r = requests();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.refuse)
        return false;
    r.list.push_back(SyntheticFullRequest{kind, subclientId, full});
    return true;
}

std::vector<EvTask::SyntheticFullRequest> EvTask::syntheticFullRequests()
{
    Requests& r = requests();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Returns a copy taken under the lock, so callers can read it while other threads keep adding.
    return r.list;
}

void EvTask::clearSyntheticFullRequests()
{
    Requests& r = requests();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.list.clear();
    // Clearing also lifts any refusal set by failSyntheticFullJobs.
    r.refuse = false;
}

void EvTask::failSyntheticFullJobs(bool refuse)
{
    Requests& r = requests();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.refuse = refuse;
}
