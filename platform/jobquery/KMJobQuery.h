#pragma once
// The job-query client: asks the job manager of a host about the resources
// its running jobs hold. This installation has no job manager to ask, so the
// host installs the answerer (a test installs its own); without one every
// question fails. Every call is recorded, for the tests.
#include <functional>
#include <string>
#include <vector>

class KMJobQuery {
public:
    KMJobQuery() = default;

    // Connects to the job manager of that host: true when the host name is
    // not empty (the answers come from the installed answerer).
    bool init(const std::string& hostName);
    // Whether media resources are allocated on the media agent client: true
    // when the question was answered, with the answer in allocated (false
    // unless the answerer says otherwise).
    bool areResourcesAllocatedOnMediaAgent(unsigned long clientId, bool& allocated);

private:
    std::string m_host;
};

namespace kmjobquery {

// Answers areResourcesAllocatedOnMediaAgent for (host, client id): true when
// answered, with allocated set.
using Answerer = std::function<bool(const std::string& host, unsigned long clientId, bool& allocated)>;

// Installs the answerer (an empty one removes it). Thread-safe.
void setAnswerer(Answerer answerer);

struct Call {
    std::string what;  // "init" or "areResourcesAllocatedOnMediaAgent"
    std::string host;
    unsigned long clientId = 0;
};
// The calls made since the last clear, in order.
std::vector<Call> recordedCalls();
void clearRecordedCalls();

}  // namespace kmjobquery
