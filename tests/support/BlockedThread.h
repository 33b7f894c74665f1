#pragma once
// Whether another thread is blocked, not merely slow: a test that checks a
// thread did not get past a lock first waits until the thread sleeps in the
// kernel, so a thread that has not yet reached the lock cannot pass the
// check untested.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// The calling thread's kernel id: a thread stores it right before the call
// that should block.
inline pid_t kernelThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The thread of this process sleeps (state S): it waits in the kernel.
inline bool threadSleeps(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')'); // the state follows the name, which may hold anything
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

// Waits until the thread that stores its id in tid sleeps in the call it
// makes next (true), or sets past because it went on (false); a minute at
// most (false).
inline bool blocksThere(const std::atomic<pid_t>& tid, const std::atomic<bool>& past)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < giveUp && !past.load()) {
        const pid_t id = tid.load();
        if (id != 0 && threadSleeps(id))
            return !past.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
