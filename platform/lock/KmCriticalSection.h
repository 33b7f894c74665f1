#pragma once
// The platform's critical section (recursive: the owning thread may enter
// again) and the owning wrapper the library shares between threads.
#include <mutex>

class KmCriticalSectionH {
public:
    KmCriticalSectionH() = default;
    KmCriticalSectionH(const KmCriticalSectionH&) = delete;
    KmCriticalSectionH& operator=(const KmCriticalSectionH&) = delete;

    // With wait, blocks until entered and returns true; without, returns
    // false at once when another thread holds the section.
    bool enter(bool wait);
    void leave();

private:
    std::recursive_mutex m_mutex;
};

class KmCriticalSection {
public:
    KmCriticalSection();
    ~KmCriticalSection();
    KmCriticalSection(const KmCriticalSection&) = delete;
    KmCriticalSection& operator=(const KmCriticalSection&) = delete;

    bool enter(bool wait) { return m_handle->enter(wait); }
    void leave() { m_handle->leave(); }

private:
    KmCriticalSectionH* m_handle;
};
