/*
 * Loads a whole module into memory, hands it to libopenmpt and wraps the result in a decoder that
 * renders float stereo on demand. Read and Seek share one frame counter, which must follow what
 * libopenmpt has rendered, since the end of the stream is judged by it. A module whose computed
 * length is zero never reaches the caller.
 */
#include "platform/bass/decoder_openmpt.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bass {
namespace {

// Modules are loaded whole; anything bigger than this is not one we can hold.
constexpr size_t MaxModuleBytes = 512u * 1024 * 1024;

struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

class OpenmptDecoder final : public Decoder {
public:
    // The length is the duration rounded down to whole frames: 2.5 s at 44100 gives 110250. A
    // duration that is not above zero gives 0, which OpenOpenmpt turns into a failure.
    OpenmptDecoder(ModulePtr module, int rate) : module_(std::move(module)), rate_(rate) {
        double seconds = openmpt_module_get_duration_seconds(module_.get());
        length_ = seconds > 0 ? static_cast<uint64_t>(std::floor(seconds * rate_)) : 0;
    }

    int Rate() const override { return rate_; }
    int Channels() const override { return 2; }
    uint64_t Length() const override { return length_; }
    // The module is in memory: it cannot lose data, and its rendered end may differ
    // from the computed duration by a few frames.
    bool LengthIsExact() const override { return false; }

    ReadResult Read(float* out, size_t maxFrames) override {
        ReadResult read;
        // The position never runs past the length the caller was told.
        if (rendered_ >= length_) {
            read.status = ReadStatus::End;
            return read;
        }
        // Cut to what is left, so with 250 frames to go a request for 4096 renders 250.
        size_t wanted = static_cast<size_t>(std::min<uint64_t>(maxFrames, length_ - rendered_));
        read.frames =
            openmpt_module_read_interleaved_float_stereo(module_.get(), rate_, wanted, out);
        rendered_ += read.frames;
        // The module may run dry before the computed length; that ends the stream too.
        if (read.frames == 0) read.status = ReadStatus::End;
        return read;
    }

    bool Seek(uint64_t frame) override {
        double target = static_cast<double>(frame) / rate_;
        double landed = openmpt_module_set_position_seconds(module_.get(), target);
        // libopenmpt lands on a row; render the rest of the way so positions are exact.
        uint64_t landedFrame = static_cast<uint64_t>(std::floor(std::max(0.0, landed) * rate_));
        rendered_ = landedFrame;
        std::vector<float> scratch;
        // The skipped sound is rendered into scratch and dropped, at most 4096 frames a step: a
        // gap of 10000 takes 4096, 4096 and 1808. A landing at or past the target skips the loop,
        // and rendered_ keeps the landed frame.
        while (rendered_ < frame) {
            size_t step = static_cast<size_t>(std::min<uint64_t>(4096, frame - rendered_));
            scratch.resize(step * 2);
            size_t got = openmpt_module_read_interleaved_float_stereo(module_.get(), rate_, step,
                                                                      scratch.data());
            if (got == 0) break;
            rendered_ += got;
        }
        return true;
    }

private:
    ModulePtr module_;
    int rate_;
    uint64_t length_ = 0;
    // Output frames from the start of the module to where the next Read begins.
    uint64_t rendered_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> OpenOpenmpt(Source& source, const ModuleOptions& options,
                                     std::string& reason) {
    std::vector<uint8_t> data;
    // Each reason is set ahead of the check it explains, so an early return already carries it;
    // only success clears it.
    reason = "too large or unreadable for a module";
    if (!source.ReadAll(data, MaxModuleBytes) || data.empty()) return nullptr;
    ModulePtr module(openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr));
    reason = "a damaged module";
    if (!module) return nullptr;
    openmpt_module* mod = module.get();
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    options.ramps ? -1 : 0);
    // The Amiga resampler would override the filter length set above for Amiga modules.
    openmpt_module_ctl_set_text(mod, "render.resampler.emulate_amiga", "0");
    // Syncing keeps notes sounding across a seek, so it is turned off when they are to stop.
    openmpt_module_ctl_set_text(mod, "seek.sync_samples", options.resetOnSeek ? "0" : "1");
    auto decoder = std::make_unique<OpenmptDecoder>(std::move(module), options.rate);
    reason = "a module with nothing to play";
    if (decoder->Length() == 0) return nullptr;
    reason.clear();
    return decoder;
}

}  // namespace bass
