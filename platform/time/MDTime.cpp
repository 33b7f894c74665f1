/*
 * Reads the system clock, truncated to whole milliseconds for the static query and to whole
 * seconds for init.
 */
#include "platform/time/MDTime.h"

#include <chrono>

long long MDTime::getCurrentTimeInMSecs()
{
    using namespace std::chrono;
    return static_cast<long long>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void MDTime::init()
{
    using namespace std::chrono;
    m_seconds = static_cast<long long>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}
