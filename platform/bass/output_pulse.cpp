#include "platform/bass/output_pulse.h"

#include <pulse/pulseaudio.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>

namespace bass {
namespace {

constexpr size_t FrameBytes = 2 * sizeof(float);

// How long the first answer of a server, a new stream and an operation may take.
constexpr auto ConnectTimeout = std::chrono::seconds(2);
constexpr auto StreamTimeout = std::chrono::seconds(2);
constexpr auto OperationTimeout = std::chrono::milliseconds(500);
// How soon a server that went away is looked for again.
constexpr auto RetryDelay = std::chrono::milliseconds(250);

// The stream's length and request size; the sink holds about (length - 2 requests) / 2.
// Quick: the sink holds some 10 ms, so a change is heard that soon, while the player
// writes only 25 times a second (a change replaces what the stream holds beyond the
// sink, however much); relaxed, for a minimised window: 8 writes a second, and a change
// waits for the sink's 125 ms.
constexpr int64_t QuickTargetUsec = 100000;
constexpr int64_t QuickRequestUsec = 40000;
constexpr int64_t RelaxedTargetUsec = 500000;
constexpr int64_t RelaxedRequestUsec = 125000;

// A replacement must reach the server before the sink takes the frames it replaces:
// the time we allow for the round trip, the change itself and the mixing (which grows
// with the sound the stream holds), and a little more beyond the frame found free.
constexpr double ReplaceBaseUsec = 3000;
constexpr double ReplacePerHeldUsec = 0.02;
constexpr double ReplaceMarginUsec = 1000;

pa_mainloop_api* Api(pa_threaded_mainloop* loop) { return pa_threaded_mainloop_get_api(loop); }

int64_t FramesOf(double usec, int rate) {
    return static_cast<int64_t>(std::ceil(usec * rate / 1e6));
}

}  // namespace

struct PulseOutput::Callbacks {
    static void Signal(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

    static void OnContextState(pa_context* context, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        Signal(self->loop_);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                self->contextReady_ = true;
                self->lost_ = false;
                if (self->wanted_ && !self->stream_) self->NewStream();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                // The server went away: the position holds where the sound was last
                // heard, and the server is looked for again (at once after a loss).
                if (self->contextReady_ && !self->lost_) {
                    self->lost_ = true;
                    self->client_.HeardAt(self->heard_, OutputClock::now(), false);
                    self->ArmRetry(std::chrono::milliseconds(0));
                } else {
                    self->ArmRetry(RetryDelay);
                }
                break;
            default:
                break;
        }
    }

    static void OnStreamState(pa_stream* stream, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        Signal(self->loop_);
        // A stream that fails on a server still there (its sink went away) is made anew.
        if (stream == self->stream_ && pa_stream_get_state(stream) == PA_STREAM_FAILED &&
            self->context_ && pa_context_get_state(self->context_) == PA_CONTEXT_READY)
            self->ArmRetry(std::chrono::milliseconds(0));
    }

    static void OnWrite(pa_stream* stream, size_t bytes, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        if (stream != self->stream_) return;
        if (self->remake_) {
            self->remake_ = false;
            self->client_.RestartFromHeard();
        }
        self->WriteMixed(bytes / FrameBytes);
        self->TellHeard();
    }

    static void OnLatency(pa_stream* stream, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        if (stream == self->stream_) self->TellHeard();
    }

    static void OnRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
        static_cast<PulseOutput*>(user)->Repair();
    }

    static void OnDeadline(pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        self->timedOut_ = true;
        Signal(self->loop_);
    }

    static void OnDone(pa_stream*, int, void* user) {
        Signal(static_cast<PulseOutput*>(user)->loop_);
    }

    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        if (info && info->sample_spec.rate >= 8000 && info->sample_spec.rate <= 192000)
            self->rate_ = static_cast<int>(info->sample_spec.rate);
        if (info && info->default_sink_name) {
            pa_operation* sink = pa_context_get_sink_info_by_name(context, info->default_sink_name,
                                                                  OnSinkInfo, self);
            if (sink) {
                pa_operation_unref(sink);
                return;  // the sink's answer signals
            }
        }
        self->answered_ = true;
        Signal(self->loop_);
    }

    static void OnSinkInfo(pa_context*, const pa_sink_info* info, int endOfList, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        if (endOfList == 0 && info && info->sample_spec.rate >= 8000 &&
            info->sample_spec.rate <= 192000)
            self->rate_ = static_cast<int>(info->sample_spec.rate);
        if (endOfList != 0 || !info) {
            self->answered_ = true;
            Signal(self->loop_);
        }
    }
};

std::unique_ptr<PulseOutput> PulseOutput::Connect(OutputClient& client, std::string& reason) {
    std::unique_ptr<PulseOutput> output(new PulseOutput(client));
    output->loop_ = pa_threaded_mainloop_new();
    if (!output->loop_ || pa_threaded_mainloop_start(output->loop_) < 0) {
        reason = "the sound server's client could not start";
        return nullptr;
    }
    pa_threaded_mainloop_set_name(output->loop_, "veltra-output");
    pa_threaded_mainloop_lock(output->loop_);
    bool ready = output->ConnectContext() &&
                 output->WaitUntil(
                     [&] {
                         return !PA_CONTEXT_IS_GOOD(pa_context_get_state(output->context_)) ||
                                pa_context_get_state(output->context_) == PA_CONTEXT_READY;
                     },
                     ConnectTimeout) &&
                 pa_context_get_state(output->context_) == PA_CONTEXT_READY;
    if (ready) {
        output->LearnRate();
    } else {
        reason = output->context_ ? pa_strerror(pa_context_errno(output->context_))
                                  : "no sound server answered";
        output->DropContext();
    }
    pa_threaded_mainloop_unlock(output->loop_);
    if (!ready) return nullptr;
    return output;
}

PulseOutput::~PulseOutput() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    wanted_ = false;
    DropStream();
    if (retry_) Api(loop_)->time_free(retry_);
    retry_ = nullptr;
    DropContext();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

int64_t PulseOutput::TargetUsec() const { return relaxed_ ? RelaxedTargetUsec : QuickTargetUsec; }

int64_t PulseOutput::RequestUsec() const {
    return relaxed_ ? RelaxedRequestUsec : QuickRequestUsec;
}

int PulseOutput::LatencyFrames() const {
    return static_cast<int>(FramesOf(static_cast<double>(TargetUsec()), rate_));
}

bool PulseOutput::Open(std::string& reason) {
    pa_threaded_mainloop_lock(loop_);
    wanted_ = true;
    // Without a server the stream is opened as soon as one answers again.
    if (lost_ || !context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        pa_threaded_mainloop_unlock(loop_);
        return true;
    }
    if (!stream_ && !NewStream()) {
        reason = pa_strerror(pa_context_errno(context_));
        wanted_ = false;
        pa_threaded_mainloop_unlock(loop_);
        return false;
    }
    WaitUntil([this] { return !stream_ || pa_stream_get_state(stream_) != PA_STREAM_CREATING; },
              StreamTimeout);
    const bool ready = StreamReady();
    if (!ready && !lost_) {
        reason = pa_strerror(pa_context_errno(context_));
        DropStream();
        wanted_ = false;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ready || lost_;
}

void PulseOutput::Close() {
    pa_threaded_mainloop_lock(loop_);
    wanted_ = false;
    remake_ = false;
    DropStream();
    pa_threaded_mainloop_unlock(loop_);
}

bool PulseOutput::Reconnect(std::string& reason) {
    if (!lost_) return true;
    reason = "the sound server is away";
    return false;
}

void PulseOutput::SetRelaxed(bool relaxed) {
    pa_threaded_mainloop_lock(loop_);
    if (relaxed_ != relaxed) {
        relaxed_ = relaxed;
        if (StreamReady()) {
            pa_sample_spec spec = {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate_), 2};
            pa_buffer_attr attr;
            attr.maxlength = static_cast<uint32_t>(-1);
            attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TargetUsec(), &spec));
            attr.prebuf = static_cast<uint32_t>(-1);
            attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(RequestUsec(), &spec));
            attr.fragsize = static_cast<uint32_t>(-1);
            pa_operation* operation = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr);
            if (operation) pa_operation_unref(operation);
        }
    }
    pa_threaded_mainloop_unlock(loop_);
}

bool PulseOutput::BeginReplace(int64_t& from) {
    pa_threaded_mainloop_lock(loop_);
    const auto give = [this] {
        pa_threaded_mainloop_unlock(loop_);
        return false;
    };
    if (!StreamReady() || streamBase_ < 0) return give();
    if (!Wait(pa_stream_update_timing_info(stream_, Callbacks::OnDone, this))) return give();
    const pa_timing_info* info = pa_stream_get_timing_info(stream_);
    if (!info || info->read_index_corrupt) return give();
    const int64_t read = streamBase_ + info->read_index / static_cast<int64_t>(FrameBytes);
    // The server takes frames in blocks of about the sink's latency, the next one once
    // what the sink holds has played: the replacement starts after the block the server
    // will have taken by the time it gets there.
    const double held = static_cast<double>(info->sink_usec);
    const double block = std::max<double>(
        1000.0, info->configured_sink_usec > 0 ? static_cast<double>(info->configured_sink_usec)
                                               : (TargetUsec() - 2 * RequestUsec()) / 2.0);
    const double budget = ReplaceBaseUsec + ReplacePerHeldUsec * TargetUsec();
    const double blocks = held >= budget ? 0.0 : std::ceil((budget - held) / block);
    replaceFrom_ = read + FramesOf(blocks * block + ReplaceMarginUsec, rate_);
    replaceFrom_ = std::min(replaceFrom_, written_);
    from = replaceFrom_;
    return true;
}

void PulseOutput::EndReplace(int64_t until) {
    if (StreamReady() && until > replaceFrom_) {
        WriteMixed(static_cast<size_t>(until - replaceFrom_));
        TellHeard();
    }
    pa_threaded_mainloop_unlock(loop_);
}

// ---- With the main loop's lock held ----------------------------------------------

bool PulseOutput::ConnectContext() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Veltra");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "veltra");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    context_ = pa_context_new_with_proplist(Api(loop_), "Veltra", properties);
    pa_proplist_free(properties);
    if (!context_) return false;
    contextReady_ = false;
    pa_context_set_state_callback(context_, Callbacks::OnContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
    return true;
}

void PulseOutput::DropContext() {
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    contextReady_ = false;
}

bool PulseOutput::NewStream() {
    const pa_sample_spec spec = {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate_), 2};
    stream_ = pa_stream_new(context_, "Veltra", &spec, nullptr);
    if (!stream_) return false;
    streamBase_ = -1;
    pa_stream_set_state_callback(stream_, Callbacks::OnStreamState, this);
    pa_stream_set_write_callback(stream_, Callbacks::OnWrite, this);
    pa_stream_set_latency_update_callback(stream_, Callbacks::OnLatency, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TargetUsec(), &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(RequestUsec(), &spec));
    attr.fragsize = static_cast<uint32_t>(-1);
    // The sink's own latency follows the stream's length; the timing is interpolated
    // between the server's reports, so positions move on smoothly.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        DropStream();
        return false;
    }
    return true;
}

void PulseOutput::DropStream() {
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    streamBase_ = -1;
}

bool PulseOutput::StreamReady() const {
    return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseOutput::LearnRate() {
    answered_ = false;
    pa_operation* operation = pa_context_get_server_info(context_, Callbacks::OnServerInfo, this);
    if (!operation) return;
    WaitUntil([this] { return answered_; }, OperationTimeout);
    pa_operation_unref(operation);
}

void PulseOutput::WriteMixed(size_t frames) {
    while (frames > 0 && StreamReady()) {
        void* data = nullptr;
        size_t bytes = frames * FrameBytes;
        if (pa_stream_begin_write(stream_, &data, &bytes) < 0 || !data) return;
        const size_t count = std::min(frames, bytes / FrameBytes);
        if (count == 0) {
            pa_stream_cancel_write(stream_);
            return;
        }
        const int64_t first = client_.MixFrames(static_cast<float*>(data), count);
        if (streamBase_ < 0) streamBase_ = first;
        // Each block at its own place: a replacement lands on what it replaces.
        const int64_t offset = (first - streamBase_) * static_cast<int64_t>(FrameBytes);
        pa_stream_write(stream_, data, count * FrameBytes, nullptr, offset, PA_SEEK_ABSOLUTE);
        written_ = first + static_cast<int64_t>(count);
        frames -= count;
    }
}

void PulseOutput::TellHeard() {
    if (!stream_ || streamBase_ < 0) return;
    // From the server's last report: what it has taken, less what the sink still holds,
    // at the time of the report. (The library's own interpolated time never goes back,
    // so it runs ahead for good after a sink that waited before it took anything.)
    const pa_timing_info* info = pa_stream_get_timing_info(stream_);
    if (!info || info->read_index_corrupt) return;
    const int64_t read = info->read_index / static_cast<int64_t>(FrameBytes);
    const double behind = static_cast<double>(info->sink_usec) - info->transport_usec;
    heard_ = streamBase_ + std::max<int64_t>(0, read - FramesOf(behind, rate_));
    const auto age = std::chrono::microseconds(pa_timeval_age(&info->timestamp));
    client_.HeardAt(heard_, OutputClock::now() - age, info->playing != 0);
}

void PulseOutput::ArmRetry(std::chrono::milliseconds delay) {
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(delay.count()) * PA_USEC_PER_MSEC);
    if (retry_) {
        Api(loop_)->time_restart(retry_, &when);
    } else {
        retry_ = Api(loop_)->time_new(Api(loop_), &when, Callbacks::OnRetry, this);
    }
}

void PulseOutput::Repair() {
    if (lost_ || !context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        // What the lost stream held is made again on the next one.
        if (stream_ && wanted_) remake_ = true;
        DropStream();
        DropContext();
        if (!ConnectContext()) {
            DropContext();
            ArmRetry(RetryDelay);
        }
        return;
    }
    if (stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
        remake_ = wanted_;
        DropStream();
    }
    if (wanted_ && !stream_ && !NewStream()) ArmRetry(RetryDelay);
}

bool PulseOutput::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC);
    timedOut_ = false;
    pa_time_event* deadline = Api(loop_)->time_new(Api(loop_), &when, Callbacks::OnDeadline, this);
    while (!done() && !timedOut_) pa_threaded_mainloop_wait(loop_);
    Api(loop_)->time_free(deadline);
    return done();
}

bool PulseOutput::Wait(pa_operation* operation) {
    if (!operation) return false;
    const bool done =
        WaitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                  OperationTimeout);
    pa_operation_unref(operation);
    return done;
}

}  // namespace bass
