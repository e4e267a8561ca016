// The sound the desktop is playing: a libpulse record stream (PulseAudio, or PipeWire
// through its PulseAudio service) on the monitor of the default sink, following the
// default sink when it changes, 44100 Hz float stereo in fragments of about 20 ms, run
// on libpulse's threaded main loop. The latest FftFrames frames are kept in a ring.
// The server is never started by us; one that goes away is connected to again when
// it comes back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "platform/bass/spectrum.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;

namespace monitor {

constexpr unsigned SampleRate = 44100;
constexpr unsigned FragmentMilliseconds = 20;
// A fragment whose loudest sample reaches this (-60 dB of full scale) carries sound.
constexpr float SoundThreshold = 0.001f;
// CarriesSound looks back this far.
constexpr auto SoundWindow = std::chrono::milliseconds(500);

class DesktopMonitor {
public:
    DesktopMonitor() = default;
    ~DesktopMonitor();
    DesktopMonitor(const DesktopMonitor&) = delete;
    DesktopMonitor& operator=(const DesktopMonitor&) = delete;

    // Connects to the sound server and starts recording; true at once when already
    // running. False, with the reason on standard error, when no server answered within
    // about two seconds; nothing is left running then.
    bool Start();
    // Ends the recording and the connection; nothing when not running.
    void Stop();
    bool Running() const { return loop_ != nullptr; }

    // The spectrum of the latest FftFrames frames heard (channels averaged to mono; zeros
    // where nothing was recorded and while no fragment came for SoundWindow), as
    // BASS_ChannelGetData with BASS_DATA_FFT2048 gives it for a channel; false, leaving
    // magnitudes alone, when not running.
    bool GetSpectrum(float* magnitudes) const;
    // A fragment of the last SoundWindow reached SoundThreshold.
    bool CarriesSound() const;

    // A stream is connected to a monitor and delivering (for tests and benchmarks).
    bool Recording() const { return recording_.load(); }
    // The monitor source being recorded; empty when none.
    std::string SourceName() const;
    // Fragments received since Start.
    size_t Fragments() const;

private:
    // The latest FftFrames frames heard, oldest first: false, copying nothing, when
    // nothing is fresh.
    bool CopyLatestFrames(float* mono) const;
    using Clock = std::chrono::steady_clock;

    // All of these run on the main loop's thread, or with its lock held.
    bool ConnectContext();
    void DropStream();
    void DropContext();
    void Repair();
    void ArmRepair(std::chrono::milliseconds delay);
    void FollowDefaultSink();
    void RecordFrom(const std::string& sinkName, const std::string& sourceName);
    void ReadFragments();
    void Push(const float* frames, size_t count);
    void PushSilence(size_t count);
    void ClearRing();

    // libpulse's callbacks, which reach the members above.
    struct Callbacks;
    friend struct Callbacks;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* repair_ = nullptr;
    bool starting_ = false;  // Start is waiting for the first answer
    bool answered_ = false;  // the server answered, or Start gave up
    std::string sinkName_;   // the default sink whose monitor is recorded

    std::atomic<bool> recording_{false};

    // The ring, written by the main loop's thread and read by the caller's.
    mutable std::mutex ringLock_;
    float ring_[bass::FftFrames] = {};
    size_t ringNext_ = 0;  // where the next frame goes; the oldest frame sits there
    Clock::time_point lastFragment_{};
    Clock::time_point lastSound_{};
    size_t fragments_ = 0;
    std::string sourceName_;
};

}  // namespace monitor
