#include "platform/jobquery/KMJobQuery.h"

#include <mutex>
#include <utility>

namespace {

struct State {
    std::mutex mutex;
    kmjobquery::Answerer answerer;
    std::vector<kmjobquery::Call> calls;
};

State& state()
{
    static State s;
    return s;
}

void record(const char* what, const std::string& host, unsigned long clientId)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.push_back({what, host, clientId});
}

}  // namespace

bool KMJobQuery::init(const std::string& hostName)
{
    record("init", hostName, 0);
    m_host = hostName;
    return !m_host.empty();
}

bool KMJobQuery::areResourcesAllocatedOnMediaAgent(unsigned long clientId, bool& allocated)
{
    record("areResourcesAllocatedOnMediaAgent", m_host, clientId);
    allocated = false;
    kmjobquery::Answerer answerer;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        answerer = s.answerer;
    }
    if (!answerer)
        return false;
    bool answer = false;
    if (!answerer(m_host, clientId, answer))
        return false;
    allocated = answer;
    return true;
}

namespace kmjobquery {

void setAnswerer(Answerer answerer)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answerer = std::move(answerer);
}

std::vector<Call> recordedCalls()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

void clearRecordedCalls()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
}

}  // namespace kmjobquery
