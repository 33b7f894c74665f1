#pragma once
// Waiting for what another thread or process brings about: the condition is
// polled, never a sleep standing in for an order.
#include <chrono>
#include <thread>

// Until done() holds; false once giveUp has passed (a minute unless given).
template <typename Done>
bool eventually(Done done, std::chrono::steady_clock::duration giveUp = std::chrono::minutes(1))
{
    const auto until = std::chrono::steady_clock::now() + giveUp;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
