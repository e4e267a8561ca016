// Where the mixed sound goes: a sound server's stream or a sound card, each fed on a
// thread of its own by asking the mixer for frames.
//
// Output frames are counted from the start of the library on, the same count for
// every output opened meanwhile: the mixer says which output frame a block begins at.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bass {

using OutputClock = std::chrono::steady_clock;

// What an output asks of the mixer. Called on the output's own thread, with none of
// the mixer's locks held.
class OutputClient {
public:
    // Mixes frames of interleaved stereo floats into out; returns the output frame the
    // block begins at.
    virtual int64_t MixFrames(float* out, size_t frames) = 0;
    // The ear hears output frame frame at the time at; while running the frame heard
    // moves on at the output's rate.
    virtual void HeardAt(int64_t frame, OutputClock::time_point at, bool running) = 0;
    // What the output still held was lost with its server: the next block is to be
    // made again from the frame last heard.
    virtual void RestartFromHeard() = 0;

protected:
    ~OutputClient() = default;
};

class Output {
public:
    virtual ~Output() = default;

    // The rate the mixer makes the sound at.
    virtual int Rate() const = 0;
    // The most output frames the output asks for at once.
    virtual int LatencyFrames() const = 0;
    // Opens the device or the stream, which starts asking for sound; on failure
    // returns false with the reason.
    virtual bool Open(std::string& reason) = 0;
    // Closes it; no mixing runs for it once this returns.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // True once the server or the card went away under an open output.
    virtual bool Lost() const = 0;
    // After Lost: connects anew and opens again; false while that cannot be done.
    virtual bool Reconnect(std::string& reason) = 0;
    // While nothing needs a quick answer the output may hold more sound (fewer
    // wake-ups for the player and the server).
    virtual void SetRelaxed(bool relaxed) { (void)relaxed; }
    // Replacing the sound the output holds, so that a change is heard at once:
    // BeginReplace gives the first output frame that can still be replaced (false:
    // none can; the change is heard after what the output holds) and holds off the
    // output's own mixing until EndReplace, which mixes from there up to until (or
    // more) and hands it over.
    virtual bool BeginReplace(int64_t& from) {
        (void)from;
        return false;
    }
    virtual void EndReplace(int64_t until) { (void)until; }
};

}  // namespace bass
