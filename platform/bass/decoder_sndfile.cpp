#include "platform/bass/decoder_sndfile.h"

#include <ogg/ogg.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

// True when what libsndfile read is the kind of file the bytes were found to be.
bool IsSniffedKind(int sndfileFormat, AudioFormat format) {
    switch (sndfileFormat & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return format == AudioFormat::Wave;
        case SF_FORMAT_AIFF:
            return format == AudioFormat::Aiff;
        case SF_FORMAT_OGG:
            return format == AudioFormat::OggVorbis || format == AudioFormat::OggOpus;
        case SF_FORMAT_FLAC:
            return format == AudioFormat::Flac;
        default:
            return false;
    }
}

// The end of an Ogg stream is the granule position of its last page. When that page
// is damaged (a file cut short by a byte) libsndfile knows no length; the last page
// that is whole (libogg checks its CRC) still says how far the sound goes.
constexpr int64_t OggTailBytes = 256 * 1024;

int64_t LastGoodGranule(Source& source, uint32_t serial) {
    const int64_t size = source.Size();
    const int64_t from = std::max<int64_t>(0, size - OggTailBytes);
    std::vector<uint8_t> tail = source.BytesAt(static_cast<uint64_t>(from), OggTailBytes);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(tail.size()));
    std::memcpy(buffer, tail.data(), tail.size());
    ogg_sync_wrote(&sync, static_cast<long>(tail.size()));
    int64_t granule = -1;
    ogg_page page;
    for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (step < 0) continue;  // bytes skipped on the way to the next capture pattern
        if (static_cast<uint32_t>(ogg_page_serialno(&page)) == serial &&
            ogg_page_granulepos(&page) >= 0) {
            granule = ogg_page_granulepos(&page);
        }
    }
    ogg_sync_clear(&sync);
    return granule;
}

// A packet takes at least one byte of the file and gives at most 8192 frames (Vorbis's
// largest block; Opus's longest packet is 5760): a granule beyond that is no real one.
constexpr int64_t MostFramesPerByte = 8192;

// Frames of an Ogg Vorbis or Opus stream by its last whole page, or 0 when none says.
sf_count_t OggFramesByLastPage(Source& source, AudioFormat format, int rate) {
    const std::vector<uint8_t> head = source.BytesAt(0, 27 + 255 + 19);
    if (head.size() < 27 || rate <= 0) return 0;
    const uint32_t serial = LittleEndian32(head.data() + 14);
    const int64_t granule = LastGoodGranule(source, serial);
    if (granule <= 0 || granule / MostFramesPerByte > source.Size() || granule > INT64_MAX / rate) {
        return 0;
    }
    if (format != AudioFormat::OggOpus) return granule;
    // Opus counts at 48 kHz from before the encoder's delay (the header's pre-skip).
    const size_t packet = OggFirstPacketAt(head.data());
    if (head.size() < packet + 12) return 0;
    const int64_t preSkip = LittleEndian16(head.data() + packet + 10);
    const int64_t frames = (granule - preSkip) * rate / 48000;
    return frames > 0 ? frames : 0;
}

}  // namespace

std::unique_ptr<Decoder> OpenSndfile(std::unique_ptr<Source> source, AudioFormat format,
                                     std::string& reason) {
    SF_VIRTUAL_IO io = SourceIo();
    SF_INFO info{};
    reason.clear();
    source->Seek(0, SEEK_SET);
    FilePtr file(sf_open_virtual(&io, SFM_READ, &info, source.get()));
    const std::string name = FormatName(format);
    if (!file) {
        // The error of a failed open is kept as the library's last one.
        reason = "a damaged " + name + " file (" + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (!IsSniffedKind(info.format, format)) {
        reason = "a damaged " + name + " file";
        return nullptr;
    }
    if (info.frames == SF_COUNT_MAX &&
        (format == AudioFormat::OggVorbis || format == AudioFormat::OggOpus)) {
        info.frames = OggFramesByLastPage(*source, format, info.samplerate);
    }
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX || info.samplerate <= 0 ||
        info.channels < 1) {
        reason = "a sound file with no sound in it";
        return nullptr;
    }
    return std::make_unique<SndfileDecoder>(std::move(source), std::move(file), info);
}

}  // namespace bass
