/*
 * Builds a counting semaphore from a mutex and a condition variable. KmSemaphore owns such a
 * handle on the heap. KMSimpleDBSem owns a KmSemaphore and gives back one permit on each release.
 */
#include "platform/lock/KmSemaphore.h"

#include <new>

KmSemaphoreH::KmSemaphoreH(int count) : m_count(count) {}

void KmSemaphoreH::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked again after every wakeup, so the count never goes below zero.
    m_cv.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

void KmSemaphoreH::release(int n)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count += n;
    }
    // Notifies after the lock is released. When several permits come back, all waiters are woken
    // and each one checks the count again.
    if (n == 1)
        m_cv.notify_one();
    else
        m_cv.notify_all();
}

int KmSemaphoreH::available() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

KmSemaphore::KmSemaphore(int count) : m_handle(new (std::nothrow) KmSemaphoreH(count))
{
    if (m_handle == nullptr)
        throw "Not enough memory to initialize KmSemaphore";
}

KmSemaphore::~KmSemaphore()
{
    delete m_handle;
    m_handle = nullptr;
}

void KmSemaphore::wait() { m_handle->wait(); }
void KmSemaphore::release(int n) { m_handle->release(n); }
int KmSemaphore::available() const { return m_handle->available(); }

KMSimpleDBSem::KMSimpleDBSem(int count) : m_sem(new KmSemaphore(count)) {}

KMSimpleDBSem::~KMSimpleDBSem()
{
    delete m_sem;
    m_sem = nullptr;
}

void KMSimpleDBSem::wait() { m_sem->wait(); }
void KMSimpleDBSem::release(int) { m_sem->release(1); }
int KMSimpleDBSem::available() const { return m_sem->available(); }
