/*
 * Turns the desktop's playback into a ring of mono frames that callers can read or turn into a
 * spectrum. Start runs a libpulse loop and connects; once the context is ready, a chain of
 * callbacks asks for the default sink, then its monitor source, and opens a record stream whose
 * data ReadFragments moves into the ring. Failures arm one timer, and Repair then rebuilds
 * whatever is dead. The connection, stream and sink name belong to the loop's lock, while the
 * ring, its times and the source name are guarded by ringLock_.
 */
#include "platform/monitor/monitor.h"

#include <pulse/pulseaudio.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace monitor {

namespace {

// How long Start waits for the server's first answer.
constexpr auto ConnectTimeout = std::chrono::seconds(2);
// How soon a lost connection or stream is tried again.
constexpr auto RetryDelay = std::chrono::milliseconds(500);

// Push averages exactly two interleaved samples a frame, so this cannot change without changing
// the mix there.
constexpr size_t Channels = 2;

// Native-endian floats let the fragments be read as float directly; the server converts from
// whatever format the sink uses.
const pa_sample_spec RecordSpec = {PA_SAMPLE_FLOAT32NE, SampleRate, Channels};

pa_mainloop_api* Api(pa_threaded_mainloop* loop) { return pa_threaded_mainloop_get_api(loop); }

// We never wait for an operation: its callback carries the answer.
void Forget(pa_operation* operation) {
    // Null when the request could not be sent. Dropping our reference does not cancel the
    // operation, so its callback still comes.
    if (operation) pa_operation_unref(operation);
}

}  // namespace

// Plain functions with the signatures libpulse expects; the last argument is the DesktopMonitor
// given at registration. The loop's thread holds the loop's lock while it runs them, so they use
// the connection and stream without locking again.
struct DesktopMonitor::Callbacks {
    static void OnContextState(pa_context* context, void* self);
    static void OnServerChange(pa_context* context, pa_subscription_event_type_t event,
                               uint32_t index, void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void OnSinkInfo(pa_context* context, const pa_sink_info* info, int endOfList,
                           void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnStreamRead(pa_stream* stream, size_t bytes, void* self);
    static void OnRepair(pa_mainloop_api* api, pa_time_event* event, const timeval* when,
                         void* self);
};

DesktopMonitor::~DesktopMonitor() { Stop(); }

// Blocks the caller until the context is ready, has failed or the timeout fires. Success means a
// connection only: the stream opens later, from callbacks, so Recording may still be false on
// return.
bool DesktopMonitor::Start() {
    if (loop_) return true;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
        if (loop_) pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        std::fprintf(stderr, "veltra: listening: the sound server's client could not start\n");
        std::fflush(stderr);
        return false;
    }
    // The loop's thread is already running, so from here its lock keeps callbacks out until the
    // wait below releases it.
    pa_threaded_mainloop_lock(loop_);
    // Created with no time set, so it stays idle until ArmRepair. While starting_ is set it serves
    // as the connection timeout, afterwards as the retry timer.
    repair_ = Api(loop_)->time_new(Api(loop_), nullptr, Callbacks::OnRepair, this);
    starting_ = true;
    answered_ = false;
    if (ConnectContext()) {
        ArmRepair(std::chrono::duration_cast<std::chrono::milliseconds>(ConnectTimeout));
        while (!answered_) pa_threaded_mainloop_wait(loop_);
    }
    starting_ = false;
    // answered_ is also set by a failure or the timeout, so the context's own state decides.
    const bool ready = context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ready) Api(loop_)->time_restart(repair_, nullptr);
    pa_threaded_mainloop_unlock(loop_);
    if (ready) return true;
    // Stop joins the loop's thread, which could not finish if the lock were still held here.
    Stop();
    std::fprintf(stderr, "veltra: listening needs a sound server, and none answered\n");
    std::fflush(stderr);
    return false;
}

// Must not be called from a libpulse callback, as a thread cannot join itself. Objects living on
// the loop go first, under its lock; the lock is then released so that the thread can end before
// the loop is freed.
void DesktopMonitor::Stop() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    DropContext();
    if (repair_) Api(loop_)->time_free(repair_);
    repair_ = nullptr;
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    sinkName_.clear();
    // Takes ringLock_ itself, so it has to come before the guard below: the mutex is not
    // recursive.
    ClearRing();
    std::lock_guard<std::mutex> guard(ringLock_);
    fragments_ = 0;
}

bool DesktopMonitor::CopyLatestFrames(float* mono) const {
    std::lock_guard<std::mutex> guard(ringLock_);
    const bool fresh = fragments_ > 0 && Clock::now() - lastFragment_ <= SoundWindow;
    if (!fresh) return false;
    // Oldest first: from the next write position round to the newest frame.
    const size_t older = bass::FftFrames - ringNext_;
    // In a ring of 8 with ringNext_ at 3, slots 3 to 7 become mono 0 to 4 and slots 0 to 2 become
    // mono 5 to 7.
    std::copy(ring_ + ringNext_, ring_ + bass::FftFrames, mono);
    std::copy(ring_, ring_ + ringNext_, mono + older);
    return true;
}

// The frames are copied under the lock but transformed outside it, so the FFT never holds up the
// thread that is recording.
bool DesktopMonitor::GetSpectrum(float* magnitudes) const {
    if (!loop_) return false;
    float samples[bass::FftFrames];
    // Nothing recorded of late: the spectrum of silence is all zeros, with no FFT.
    if (CopyLatestFrames(samples))
        bass::Spectrum2048(samples, magnitudes);
    else
        std::fill(magnitudes, magnitudes + bass::FftBins, 0.0f);
    return true;
}

bool DesktopMonitor::CarriesSound() const {
    std::lock_guard<std::mutex> guard(ringLock_);
    // The zero time means no sound since the ring was cleared. It is tested by itself because a
    // steady clock still within SoundWindow of its epoch would make it look recent.
    return fragments_ > 0 && lastSound_ != Clock::time_point{} &&
           Clock::now() - lastSound_ <= SoundWindow;
}

std::string DesktopMonitor::SourceName() const {
    std::lock_guard<std::mutex> guard(ringLock_);
    return sourceName_;
}

// ClearRing leaves this count alone, so it runs on across sink changes and reconnections; holes
// count too.
size_t DesktopMonitor::Fragments() const {
    std::lock_guard<std::mutex> guard(ringLock_);
    return fragments_;
}

// ---- On the main loop's thread (or with its lock held) ----------------------------

bool DesktopMonitor::ConnectContext() {
    // True from here on means only that an attempt is under way; OnContextState reports how it
    // ends. On failure context_ is left null.
    context_ = pa_context_new(Api(loop_), "Veltra");
    if (!context_) return false;
    pa_context_set_state_callback(context_, Callbacks::OnContextState, this);
    // No autospawn: listening must never start a sound server.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        DropContext();
        return false;
    }
    return true;
}

void DesktopMonitor::DropStream() {
    recording_ = false;
    if (!stream_) return;
    // Callbacks come off first: disconnecting would otherwise report a terminated stream and arm a
    // needless repair.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    std::lock_guard<std::mutex> guard(ringLock_);
    sourceName_.clear();
}

void DesktopMonitor::DropContext() {
    // The stream was made on this context, so it is let go before the context is.
    DropStream();
    sinkName_.clear();
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// There is one timer, and arming it again replaces the earlier deadline, so a stream and a context
// failing together lead to one Repair. The delay is added to wall-clock time in microseconds: 500
// ms becomes 500000.
void DesktopMonitor::ArmRepair(std::chrono::milliseconds delay) {
    if (!repair_) return;
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(delay.count()) * PA_USEC_PER_MSEC);
    Api(loop_)->time_restart(repair_, &when);
}

// A lost connection is made again; a lost stream is opened again on the default sink's
// monitor.
void DesktopMonitor::Repair() {
    if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        DropContext();
        ClearRing();
        // Only an immediate failure is retried from here; a later one arms the timer through
        // OnContextState.
        if (!ConnectContext()) ArmRepair(RetryDelay);
        return;
    }
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return;  // its state goes on
    // A dead stream is dropped and looked up afresh; one that is still connecting or running is
    // left alone.
    if (stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
        DropStream();
        sinkName_.clear();
    }
    if (!stream_) FollowDefaultSink();
}

// The server's default sink, then that sink's monitor source.
void DesktopMonitor::FollowDefaultSink() {
    if (context_) Forget(pa_context_get_server_info(context_, Callbacks::OnServerInfo, this));
}

void DesktopMonitor::Callbacks::OnServerInfo(pa_context* context, const pa_server_info* info,
                                             void* userdata) {
    auto* self = static_cast<DesktopMonitor*>(userdata);
    if (!info || !info->default_sink_name) return;
    const std::string sink = info->default_sink_name;
    // Server events also come for other changes, such as a new default source; these must not
    // restart a good recording.
    if (sink == self->sinkName_ && self->stream_) return;  // already recording it
    Forget(pa_context_get_sink_info_by_name(context, sink.c_str(), Callbacks::OnSinkInfo, self));
}

void DesktopMonitor::Callbacks::OnSinkInfo(pa_context*, const pa_sink_info* info, int endOfList,
                                           void* userdata) {
    // libpulse calls this once for the sink and again to mark the end of the list, or with a
    // negative value on an error.
    if (endOfList != 0 || !info || !info->name || !info->monitor_source_name) return;
    static_cast<DesktopMonitor*>(userdata)->RecordFrom(info->name, info->monitor_source_name);
}

void DesktopMonitor::RecordFrom(const std::string& sinkName, const std::string& sourceName) {
    // Checked again because two lookups can be under way at once, and the second answer may name
    // the sink the first has just opened.
    if (sinkName == sinkName_ && stream_) return;
    DropStream();
    // Frames of the previous sink must not run into those of the new one.
    ClearRing();
    sinkName_ = sinkName;
    stream_ = pa_stream_new(context_, "Listening", &RecordSpec, nullptr);
    if (!stream_) return;
    {
        std::lock_guard<std::mutex> guard(ringLock_);
        sourceName_ = sourceName;
    }
    pa_stream_set_state_callback(stream_, Callbacks::OnStreamState, this);
    pa_stream_set_read_callback(stream_, Callbacks::OnStreamRead, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    // 20 ms is 882 frames at 44100 Hz, and at 8 bytes a frame 7056 bytes. The fields set to -1
    // leave the choice to the server.
    attr.fragsize = static_cast<uint32_t>(
        pa_usec_to_bytes(FragmentMilliseconds * PA_USEC_PER_MSEC, &RecordSpec));
    // Not moved to another source when this one goes: we follow the default sink ourselves,
    // and must never end up recording a microphone.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // Success only starts the connection; OnStreamState hears the outcome. An immediate refusal is
    // tried again after RetryDelay.
    if (pa_stream_connect_record(stream_, sourceName.c_str(), &attr, flags) < 0) {
        DropStream();
        sinkName_.clear();
        ArmRepair(RetryDelay);
    }
}

void DesktopMonitor::ReadFragments() {
    while (stream_ && pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // With zero bytes there is no fragment to drop. A hole differs: it has a length but null
        // data, and must be dropped like any other fragment or the loop would meet it again.
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) return;
        const size_t frames = bytes / (Channels * sizeof(float));
        if (data) {
            Push(static_cast<const float*>(data), frames);
        } else {
            PushSilence(frames);  // a hole: the server lost this much
        }
        pa_stream_drop(stream_);
    }
}

void DesktopMonitor::Push(const float* frames, size_t count) {
    float peak = 0.0f;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> guard(ringLock_);
    for (size_t i = 0; i < count; ++i) {
        const float left = frames[Channels * i];
        const float right = frames[Channels * i + 1];
        // The peak is taken before mixing: 0.5 on the left and -0.5 on the right average to 0 in
        // the ring, yet still count as sound.
        peak = std::max({peak, std::fabs(left), std::fabs(right)});
        ring_[ringNext_] = 0.5f * (left + right);
        ringNext_ = (ringNext_ + 1) % bass::FftFrames;
    }
    lastFragment_ = now;
    if (peak >= SoundThreshold) lastSound_ = now;
    ++fragments_;
}

// Keeps the ring in step with time and counts as a fresh fragment, but leaves lastSound_ as it
// was.
void DesktopMonitor::PushSilence(size_t count) {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> guard(ringLock_);
    for (size_t i = 0; i < count; ++i) {
        ring_[ringNext_] = 0.0f;
        ringNext_ = (ringNext_ + 1) % bass::FftFrames;
    }
    lastFragment_ = now;
    ++fragments_;
}

// Resetting the times makes the old data stale at once, so GetSpectrum gives zeros until a new
// fragment arrives. Never call it with ringLock_ held.
void DesktopMonitor::ClearRing() {
    std::lock_guard<std::mutex> guard(ringLock_);
    std::fill(ring_, ring_ + bass::FftFrames, 0.0f);
    ringNext_ = 0;
    lastFragment_ = Clock::time_point{};
    lastSound_ = Clock::time_point{};
}

void DesktopMonitor::Callbacks::OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<DesktopMonitor*>(userdata);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(context, Callbacks::OnServerChange, self);
            // Subscribing before asking for the default sink means a change between the two
            // requests is still reported.
            Forget(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
            self->FollowDefaultSink();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->recording_ = false;
            self->ClearRing();
            // During Start a failure is passed to the waiting caller instead of being retried. The
            // dead context is kept until Repair or Stop drops it.
            if (!self->starting_) self->ArmRepair(RetryDelay);
            break;
        default:
            return;  // still connecting
    }
    if (self->starting_) {
        self->answered_ = true;
        pa_threaded_mainloop_signal(self->loop_, 0);
    }
}

void DesktopMonitor::Callbacks::OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<DesktopMonitor*>(userdata);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->recording_ = true;
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // Its source went away; the stream is replaced from the main loop, not here.
            self->recording_ = false;
            self->ClearRing();
            self->ArmRepair(RetryDelay);
            break;
        default:
            break;
    }
}

// The byte count can be ignored, since ReadFragments drains all that is readable.
void DesktopMonitor::Callbacks::OnStreamRead(pa_stream*, size_t, void* userdata) {
    static_cast<DesktopMonitor*>(userdata)->ReadFragments();
}

void DesktopMonitor::Callbacks::OnServerChange(pa_context*, pa_subscription_event_type_t, uint32_t,
                                               void* userdata) {
    // The default sink may have changed: follow it.
    static_cast<DesktopMonitor*>(userdata)->FollowDefaultSink();
}

void DesktopMonitor::Callbacks::OnRepair(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                         void* userdata) {
    auto* self = static_cast<DesktopMonitor*>(userdata);
    if (self->starting_) {
        self->answered_ = true;  // Start gives up
        pa_threaded_mainloop_signal(self->loop_, 0);
        return;
    }
    self->Repair();
}

}  // namespace monitor
