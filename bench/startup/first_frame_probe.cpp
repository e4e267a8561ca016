// Preloaded into the player by startup_bench: notes the monotonic time at which the
// first frame was handed to the screen (the first SDL_GL_SwapWindow returned), and the
// resident memory once the 1000th frame is shown, as lines in $VELTRA_PROBE_FILE.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long RssFrame = 1000;

long Frames = 0;

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long ResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kilobytes = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes;
}

void Note(const char* key, long long value) {
    const char* path = std::getenv("VELTRA_PROBE_FILE");
    if (!path) return;
    FILE* out = std::fopen(path, "a");
    if (!out) return;
    std::fprintf(out, "%s %lld\n", key, value);
    std::fclose(out);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
    using TSwap = void (*)(void*);
    static const TSwap real = reinterpret_cast<TSwap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    real(window);
    ++Frames;
    if (Frames == 1) Note("first_frame_ns", MonotonicNanoseconds());
    if (Frames == RssFrame) Note("rss_kb", ResidentKilobytes());
}
