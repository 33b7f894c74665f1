#pragma once
// Holds off thread cancellation for a scope. A thread cancelled while it
// holds the writer lock, or while SQLite runs a statement for it, would
// unwind through them and leave the lock or the file half-done; the request
// is acted on instead at the thread's next cancellation point after the
// outermost scope.
//
// The one exception is a wait in line for the writer lock (WaitInLine, in
// the lock's own code): it may be cancelled when every scope around it was
// opened with Waits::Cancellable and the thread could be cancelled before
// the outermost one. Nothing else inside a scope can be.
#include <pthread.h>

namespace kmdb {

class NoCancel {
public:
    enum class Waits { Held, Cancellable };

    explicit NoCancel(Waits waits = Waits::Held) : m_holds(waits == Waits::Held)
    {
        if (t_depth++ == 0)
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &t_before);
        if (m_holds)
            ++t_holding;
    }
    ~NoCancel()
    {
        if (m_holds)
            --t_holding;
        if (--t_depth == 0)
            pthread_setcancelstate(t_before, nullptr);
    }
    NoCancel(const NoCancel&) = delete;
    NoCancel& operator=(const NoCancel&) = delete;

    // Whether the calling thread is inside a scope.
    static bool held() { return t_depth > 0; }

private:
    friend class WaitInLine;
    bool m_holds;
    static inline thread_local int t_depth = 0;
    static inline thread_local int t_holding = 0; // scopes whose waits are held too
    static inline thread_local int t_before = PTHREAD_CANCEL_ENABLE;
};

// Around a wait in line for the writer lock: lets it be cancelled when the
// scopes around it allow (see above), and holds cancellation off again after.
class WaitInLine {
public:
    WaitInLine()
        : m_open(NoCancel::t_depth > 0 && NoCancel::t_holding == 0 && NoCancel::t_before == PTHREAD_CANCEL_ENABLE)
    {
        if (m_open)
            pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    }
    ~WaitInLine()
    {
        if (m_open)
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    }
    WaitInLine(const WaitInLine&) = delete;
    WaitInLine& operator=(const WaitInLine&) = delete;

private:
    bool m_open;
};

} // namespace kmdb
