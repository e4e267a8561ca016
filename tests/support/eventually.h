// Waiting for a condition without judging how long it takes: tests that need a real
// server or thread to catch up poll, up to ten seconds unless told.
#pragma once

#include <chrono>
#include <thread>

template <typename Condition>
bool Eventually(Condition condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}
