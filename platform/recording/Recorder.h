#pragma once
// The state of a stand-in for a service this library cannot reach (a filer, a
// job manager, a snapshot engine): the answers the host (or a test) scripted
// and every call made, in order, behind one lock, so any thread may call.
#include <mutex>
#include <utility>
#include <vector>

namespace kmrecord {

template <class Script, class Call>
class Recorder {
public:
    // Replaces the answers.
    void setScript(Script script)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_script = std::move(script);
    }
    // Changes the answers in place: change(Script&).
    template <class Change>
    void changeScript(Change&& change)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        change(m_script);
    }
    // Back to the default answers, and no calls recorded.
    void reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_script = Script();
        m_calls.clear();
    }
    void clearCalls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.clear();
    }
    std::vector<Call> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

    // Records the call and answers it from the script, under one lock:
    // answer(const Script&).
    template <class Answer>
    auto record(Call call, Answer&& answer) -> decltype(answer(std::declval<const Script&>()))
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::move(call));
        return answer(static_cast<const Script&>(m_script));
    }
    void record(Call call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::move(call));
    }

private:
    std::mutex m_lock;
    Script m_script{};
    std::vector<Call> m_calls;
};

} // namespace kmrecord
