// Waiting for a condition without judging how long it takes: tests that need a real
// server or thread to catch up poll, up to ten seconds.
#pragma once

#include <chrono>
#include <thread>

template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}
