#include "platform/mixer/mixer.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace mixer {

namespace {

using Clock = std::chrono::steady_clock;

// One whole question, connection included, gets this long.
constexpr auto ServerTimeout = std::chrono::seconds(2);

struct MainloopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};

struct ContextFree {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// An operation that is still running when we give up is cancelled, so its
// callback can never see the caller's state after it is gone.
struct OperationFree {
    void operator()(pa_operation* operation) const {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
    }
};
using Operation = std::unique_ptr<pa_operation, OperationFree>;

// A connection to the default server with its own non-threaded main loop, which
// runs only inside RunUntil and never past the deadline set at construction.
class ServerConnection {
public:
    ServerConnection() : deadline_(Clock::now() + ServerTimeout), loop_(pa_mainloop_new()) {
        if (!loop_) return;
        context_.reset(pa_context_new(pa_mainloop_get_api(loop_.get()), "Veltra"));
        if (!context_) return;
        // No autospawn: a player must not start a sound server of its own.
        if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            context_.reset();
            return;
        }
        RunUntil([this] { return !PA_CONTEXT_IS_GOOD(State()) || State() == PA_CONTEXT_READY; });
    }

    bool Ready() const { return context_ && State() == PA_CONTEXT_READY; }
    pa_context* Context() const { return context_.get(); }

    // Runs the main loop until done() holds; false on timeout or a broken connection.
    bool RunUntil(const std::function<bool()>& done) {
        while (!done()) {
            if (!context_ || !PA_CONTEXT_IS_GOOD(State())) return false;
            auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return false;
            if (pa_mainloop_prepare(loop_.get(), static_cast<int>(left.count())) < 0) return false;
            if (pa_mainloop_poll(loop_.get()) < 0) return false;
            if (pa_mainloop_dispatch(loop_.get()) < 0) return false;
        }
        return true;
    }

    // Runs an operation to its end; false when it did not finish in time.
    bool Finish(pa_operation* started) {
        if (!started) return false;
        Operation operation(started);
        return RunUntil(
            [&] { return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING; });
    }

private:
    pa_context_state_t State() const { return pa_context_get_state(context_.get()); }

    Clock::time_point deadline_;
    // The context goes before the loop it lives on: members are destroyed in reverse.
    std::unique_ptr<pa_mainloop, MainloopFree> loop_;
    std::unique_ptr<pa_context, ContextFree> context_;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* name = static_cast<std::string*>(userdata);
    if (info && info->default_sink_name) *name = info->default_sink_name;
}

// The name of the default sink; empty when there is none.
std::string DefaultSinkName(ServerConnection& server) {
    std::string name;
    if (!server.Finish(pa_context_get_server_info(server.Context(), OnServerInfo, &name)))
        return {};
    return name;
}

struct FoundSink {
    bool Found = false;
    bool Muted = false;
};

void OnSinkInfo(pa_context*, const pa_sink_info* info, int endOfList, void* userdata) {
    auto* result = static_cast<FoundSink*>(userdata);
    if (endOfList != 0 || !info) return;
    result->Found = true;
    result->Muted = info->mute != 0;
}

void OnSuccess(pa_context*, int success, void* userdata) {
    *static_cast<bool*>(userdata) = success != 0;
}

bool SetMute(ServerConnection& server, const std::string& sink, bool muted) {
    bool accepted = false;
    pa_operation* operation = pa_context_set_sink_mute_by_name(server.Context(), sink.c_str(),
                                                               muted ? 1 : 0, OnSuccess, &accepted);
    return server.Finish(operation) && accepted;
}

}  // namespace

bool ReadDefaultSink(SinkMute& state) {
    ServerConnection server;
    if (!server.Ready()) return false;
    std::string sink = DefaultSinkName(server);
    if (sink.empty()) return false;
    FoundSink result;
    pa_operation* operation =
        pa_context_get_sink_info_by_name(server.Context(), sink.c_str(), OnSinkInfo, &result);
    if (!server.Finish(operation) || !result.Found) return false;
    state.Sink = sink;
    state.Muted = result.Muted;
    return true;
}

bool WriteSinkMute(const std::string& sink, bool muted) {
    if (sink.empty()) return false;
    ServerConnection server;
    if (!server.Ready()) return false;
    return SetMute(server, sink, muted);
}

bool ReadDefaultSinkMute(bool& muted) {
    SinkMute state;
    if (!ReadDefaultSink(state)) return false;
    muted = state.Muted;
    return true;
}

bool WriteDefaultSinkMute(bool muted) {
    ServerConnection server;
    if (!server.Ready()) return false;
    std::string sink = DefaultSinkName(server);
    if (sink.empty()) return false;
    return SetMute(server, sink, muted);
}

}  // namespace mixer
