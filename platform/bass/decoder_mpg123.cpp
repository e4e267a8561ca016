#include "platform/bass/decoder_mpg123.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <mutex>

namespace bass {
namespace {

// mpg123_init is a no-op on current versions but required on older ones; once only.
void InitMpg123Once() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

ssize_t ReadSource(void* handle, void* buffer, size_t count) {
    return static_cast<ssize_t>(static_cast<Source*>(handle)->Read(buffer, count));
}

off_t SeekSource(void* handle, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<Source*>(handle)->Seek(offset, whence));
}

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using HandlePtr = std::unique_ptr<mpg123_handle, HandleDeleter>;

class Mpg123Decoder final : public Decoder {
public:
    Mpg123Decoder(std::unique_ptr<Source> source, HandlePtr handle, int rate, int channels,
                  uint64_t length, bool exact)
        : source_(std::move(source)),
          handle_(std::move(handle)),
          rate_(rate),
          channels_(channels),
          length_(length),
          exact_(exact) {}

    int Rate() const override { return rate_; }
    int Channels() const override { return channels_; }
    uint64_t Length() const override { return length_; }
    bool LengthIsExact() const override { return exact_; }

    ReadResult Read(float* out, size_t maxFrames) override {
        // A prescanned stream is never read past the length it was found to have (a
        // damaged one may decode more after a seek than before it).
        if (exact_) {
            if (position_ >= length_) return ReadResult{0, ReadStatus::End};
            maxFrames = static_cast<size_t>(std::min<uint64_t>(maxFrames, length_ - position_));
        }
        const size_t frameBytes = sizeof(float) * static_cast<size_t>(channels_);
        size_t done = 0;
        int result = MPG123_OK;
        // A call may give nothing yet (a new format, which only repeats the locked one,
        // or the frames skipped after a seek): ask again a few times.
        for (int attempt = 0; attempt < 8 && done == 0; ++attempt) {
            result = mpg123_read(handle_.get(), out, maxFrames * frameBytes, &done);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
        }
        ReadResult read;
        read.frames = done / frameBytes;
        position_ += read.frames;
        if (result == MPG123_DONE) {
            read.status = ReadStatus::End;
        } else if (result != MPG123_OK && result != MPG123_NEW_FORMAT && read.frames == 0) {
            read.status = ReadStatus::Error;
        }
        return read;
    }

    bool Seek(uint64_t frame) override {
        if (mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) < 0) return false;
        // Counted from the frame asked for, as the caller counts: in a damaged stream the
        // decoder may land a little elsewhere, but never reads past the length for it.
        position_ = frame;
        return true;
    }

private:
    // The source outlives the handle, which reads through it until mpg123_close.
    std::unique_ptr<Source> source_;
    HandlePtr handle_;
    int rate_;
    int channels_;
    uint64_t length_;
    bool exact_;
    uint64_t position_ = 0;  // the frame the next read starts with
};

}  // namespace

std::unique_ptr<Decoder> OpenMpg123(std::unique_ptr<Source> source, bool prescan,
                                    std::string& reason) {
    InitMpg123Once();
    int error = MPG123_OK;
    reason = "the MPEG decoder could not start";
    HandlePtr handle(mpg123_new(nullptr, &error));
    if (!handle) return nullptr;
    mpg123_handle* mh = handle.get();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // After a seek, layer III needs earlier frames for its bit reservoir and filter
    // state; with too few the first frames come out nearly silent.
    mpg123_param(mh, MPG123_PREFRAMES, 8, 0.0);
    // Only float output, so every frame the decoder gives is ready for the mixer.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(mh, ReadSource, SeekSource, nullptr) != MPG123_OK) {
        return nullptr;
    }
    reason = "not an MPEG audio stream";
    if (mpg123_open_handle(mh, source.get()) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
    if (rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32) {
        reason = "an MPEG format that cannot be played";
        return nullptr;
    }
    // Lock the format: a later frame in another mode is converted, not announced.
    mpg123_format_none(mh);
    mpg123_format(mh, rate, channels, MPG123_ENC_FLOAT_32);
    reason = "the MPEG stream could not be scanned";
    if (prescan && mpg123_scan(mh) != MPG123_OK) return nullptr;
    off_t length = mpg123_length(mh);
    reason = "an MPEG stream with no sound in it";
    if (length <= 0) return nullptr;
    reason.clear();
    return std::make_unique<Mpg123Decoder>(std::move(source), std::move(handle),
                                           static_cast<int>(rate), channels,
                                           static_cast<uint64_t>(length), prescan);
}

}  // namespace bass
