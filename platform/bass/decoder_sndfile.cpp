#include "platform/bass/decoder_sndfile.h"

#include <sndfile.h>

namespace bass {
namespace {

sf_count_t SourceLength(void* user) { return static_cast<Source*>(user)->Size(); }

sf_count_t SourceSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<Source*>(user)->Seek(offset, whence);
}

sf_count_t SourceRead(void* buffer, sf_count_t count, void* user) {
    int64_t got = static_cast<Source*>(user)->Read(buffer, static_cast<size_t>(count));
    return got < 0 ? 0 : got;
}

sf_count_t SourceWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t SourceTell(void* user) { return static_cast<Source*>(user)->Tell(); }

SF_VIRTUAL_IO SourceIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = SourceLength;
    io.seek = SourceSeek;
    io.read = SourceRead;
    io.write = SourceWrite;
    io.tell = SourceTell;
    return io;
}

struct FileDeleter {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using FilePtr = std::unique_ptr<SNDFILE, FileDeleter>;

class SndfileDecoder final : public Decoder {
public:
    SndfileDecoder(std::unique_ptr<Source> source, FilePtr file, const SF_INFO& info)
        : source_(std::move(source)), file_(std::move(file)), info_(info) {}

    int Rate() const override { return info_.samplerate; }
    int Channels() const override { return info_.channels; }
    uint64_t Length() const override { return static_cast<uint64_t>(info_.frames); }
    bool LengthIsExact() const override { return true; }

    ReadResult Read(float* out, size_t maxFrames) override {
        ReadResult read;
        sf_count_t got = sf_readf_float(file_.get(), out, static_cast<sf_count_t>(maxFrames));
        read.frames = got > 0 ? static_cast<size_t>(got) : 0;
        if (read.frames == 0) {
            read.status =
                sf_error(file_.get()) == SF_ERR_NO_ERROR ? ReadStatus::End : ReadStatus::Error;
        }
        return read;
    }

    bool Seek(uint64_t frame) override {
        return sf_seek(file_.get(), static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }

private:
    std::unique_ptr<Source> source_;  // read through by file_, so it is freed last
    FilePtr file_;
    SF_INFO info_;
};

}  // namespace

bool IsStreamFormat(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_OGG:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<Source>& source, std::string& reason) {
    SF_VIRTUAL_IO io = SourceIo();
    SF_INFO info{};
    reason.clear();
    source->Seek(0, SEEK_SET);
    FilePtr file(sf_open_virtual(&io, SFM_READ, &info, source.get()));
    if (!file) {
        // The error of a failed open is kept as the library's last one.
        if (sf_error(nullptr) != SF_ERR_UNRECOGNISED_FORMAT) reason = sf_strerror(nullptr);
        source->Seek(0, SEEK_SET);
        return nullptr;
    }
    const bool ours = IsStreamFormat(info.format);
    if (!ours || info.frames <= 0 || info.samplerate <= 0 || info.channels < 1) {
        if (ours) reason = "a sound file with no sound in it";
        file.reset();
        source->Seek(0, SEEK_SET);
        return nullptr;
    }
    return std::make_unique<SndfileDecoder>(std::move(source), std::move(file), info);
}

}  // namespace bass
