// The sound server side through libpulse (PulseAudio, and PipeWire's PulseAudio
// service): one playback stream named "Veltra", 32-bit float stereo at the default
// sink's rate, fed on a threaded main loop.
//
// Unlike SDL's output it can replace what the server still holds: every block is
// written at its own place in the stream, so a change (pause, stop, a seek, the
// volume) rewrites the stream from the first frame the server has not taken yet and
// is heard after the sink's own buffer only. (The stream is not corked while quiet:
// PulseAudio then lost the start of the sound that followed on the sink's monitor.)
// While nothing needs a quick answer it holds more sound, so that the player and the
// server wake less often. When the server goes away the output connects again by
// itself, and the sound goes on from the frame last heard.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/bass/output.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct pa_operation;

namespace bass {

class PulseOutput final : public Output {
public:
    // Connects to the sound server and learns its default sink's rate; nothing, with
    // the reason, when no server answers.
    static std::unique_ptr<PulseOutput> Connect(OutputClient& client, std::string& reason);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    int Rate() const override { return rate_; }
    int LatencyFrames() const override;
    bool Open(std::string& reason) override;
    void Close() override;
    bool IsOpen() const override { return wanted_; }
    bool Lost() const override { return lost_; }
    // The output connects again by itself: true once it has.
    bool Reconnect(std::string& reason) override;
    void SetRelaxed(bool relaxed) override;
    bool BeginReplace(int64_t& from) override;
    void EndReplace(int64_t until) override;

private:
    struct Callbacks;
    explicit PulseOutput(OutputClient& client) : client_(client) {}

    // --- With the main loop's lock held.
    bool ConnectContext();
    void DropContext();
    bool NewStream();
    void DropStream();
    bool StreamReady() const;
    // The default sink's rate, else the server's.
    void LearnRate();
    // Mixes frames and writes them where they belong in the stream.
    void WriteMixed(size_t frames);
    void TellHeard();
    void ArmRetry(std::chrono::milliseconds delay);
    void Repair();
    // Waits (on a thread other than the main loop's) until done or the time is up.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    bool Wait(pa_operation* operation);
    // The stream's target length and request size in the current mode.
    int64_t TargetUsec() const;
    int64_t RequestUsec() const;

    OutputClient& client_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    int rate_ = 44100;
    std::atomic<bool> relaxed_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> wanted_{false};  // a stream is to be open
    bool contextReady_ = false;        // the context was ready before it failed
    bool remake_ = false;              // the next stream's sound is made again from the frame heard
    bool timedOut_ = false;
    bool answered_ = false;    // the server told its rate
    int64_t streamBase_ = -1;  // the output frame of the stream's first frame
    int64_t written_ = 0;      // the output frame after the last one written
    int64_t replaceFrom_ = 0;
    int64_t heard_ = 0;  // the output frame last told heard
};

}  // namespace bass
