#include "platform/lock/KmCriticalSection.h"

#include <new>

bool KmCriticalSectionH::enter(bool wait)
{
    if (wait) {
        m_mutex.lock();
        return true;
    }
    return m_mutex.try_lock();
}

void KmCriticalSectionH::leave() { m_mutex.unlock(); }

// A throwing handle constructor frees its memory on the way out (new-expression).
KmCriticalSection::KmCriticalSection() : m_handle(new (std::nothrow) KmCriticalSectionH())
{
    if (m_handle == nullptr)
        throw "Not enough memory to initialize KmCriticalSection";
}

KmCriticalSection::~KmCriticalSection()
{
    delete m_handle;
    m_handle = nullptr;
}
