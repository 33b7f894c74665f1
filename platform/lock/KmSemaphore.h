#pragma once
// Counting semaphores of the platform and the thin owning wrappers the row
// framework builds its process-wide schema lock on.
#include <condition_variable>
#include <mutex>

// The platform's semaphore handle: a counting semaphore.
class KmSemaphoreH {
public:
    explicit KmSemaphoreH(int count);
    void wait();
    void release(int n);
    int available() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count;
};

class KmSemaphore {
public:
    explicit KmSemaphore(int count);
    ~KmSemaphore();
    KmSemaphore(const KmSemaphore&) = delete;
    KmSemaphore& operator=(const KmSemaphore&) = delete;

    void wait();
    void release(int n);
    // Permits free right now; for diagnostics and tests.
    int available() const;

private:
    KmSemaphoreH* m_handle;
};

class KMSimpleDBSem {
public:
    explicit KMSimpleDBSem(int count);
    ~KMSimpleDBSem();
    KMSimpleDBSem(const KMSimpleDBSem&) = delete;
    KMSimpleDBSem& operator=(const KMSimpleDBSem&) = delete;

    void wait();
    // Returns exactly one permit, whatever is asked for.
    void release(int n);
    int available() const;

private:
    KmSemaphore* m_sem;
};
