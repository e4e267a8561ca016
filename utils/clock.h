// Time sources: a millisecond tick count that wraps at 32 bits like the system's
// tick counter, a high-resolution counter, and the local wall-clock time.
#pragma once

#include <cstdint>

// Milliseconds since the system started, truncated to 32 bits.
uint32_t GetTickCount();

// Nanoseconds on the monotonic clock; never 0 on a running system.
int64_t QueryPerformanceCounter();

struct TLocalTime {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

TLocalTime GetLocalTime();
