/*
 * The two counters read the monotonic clock, which setting the system's time does not move;
 * GetLocalTime converts the wall clock.
 */
#include "utils/clock.h"

#include <ctime>

uint32_t GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Wraps after 4294967296 ms, about 49.7 days; unsigned subtraction of two ticks stays right
    // across one wrap.
    return static_cast<uint32_t>(ms);
}

int64_t QueryPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TLocalTime GetLocalTime() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}
