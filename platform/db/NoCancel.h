#pragma once
// Holds off thread cancellation for a scope. A thread cancelled while it
// holds the writer lock, or while SQLite runs a write for it, would unwind
// through them and leave the lock or the file half-done; the request is acted
// on instead at the thread's next cancellation point after the scope.
#include <pthread.h>

namespace kmdb {

class NoCancel {
public:
    NoCancel() { hold(); }
    explicit NoCancel(bool now)
    {
        if (now)
            hold();
    }
    ~NoCancel()
    {
        if (m_held)
            pthread_setcancelstate(m_old, nullptr);
    }
    NoCancel(const NoCancel&) = delete;
    NoCancel& operator=(const NoCancel&) = delete;

    void hold()
    {
        if (!m_held)
            m_held = pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_old) == 0;
    }
    // Lets a wait inside the scope be cancelled (a pending request is acted
    // on at the wait, not here); hold() again after it.
    void allow()
    {
        if (m_held)
            pthread_setcancelstate(m_old, nullptr);
        m_held = false;
    }

private:
    int m_old = PTHREAD_CANCEL_ENABLE;
    bool m_held = false;
};

} // namespace kmdb
