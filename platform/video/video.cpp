#include "platform/video/video.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "platform/ffmpeg/calls.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "utils/filename.h"
#include "utils/text.h"

namespace video {

VELTRA_FFMPEG_CALLS(VELTRA_FFMPEG_USE)

namespace {

// A picture stays with the encoder while this many more are drawn.
constexpr int PictureSlots = 4;
// The most sound converted in one go on its way to the encoder.
constexpr int ConvertedFrames = 8192;

struct ContainerInfo {
    Container Kind;
    const char* Extension;
    const char* Muxer;
    const char* PictureCodec;
    const char* SoundCodec;
    const char* Names;
    CrfRange Crf;
    int64_t SoundBitRate;  // 0 for a lossless codec
};

// x264's own default rate factor is 23; points of light on black show blocks there, so a
// little better. libvpx's scale is its own; 31 is what its makers suggest for HD. The sound
// is music: FFmpeg's AAC encoder keeps it close to the original only from about 256 kb/s
// on, and video sites ask for 320 or more; Opus does as well at half that.
const ContainerInfo ContainerTable[] = {
    {Container::Mp4, "mp4", "mp4", "libx264", "aac", "H.264 and AAC", {20, 0, 51}, 320000},
    {Container::Mkv, "mkv", "matroska", "libx264", "flac", "H.264 and FLAC", {20, 0, 51}, 0},
    {Container::Webm, "webm", "webm", "libvpx-vp9", "libopus", "VP9 and Opus", {31, 0, 63}, 160000},
};

const ContainerInfo& InfoOf(Container container) {
    for (const ContainerInfo& info : ContainerTable)
        if (info.Kind == container) return info;
    return ContainerTable[0];
}

// A new hidden file beside path, made with the permissions a new file gets here (so the
// film, once renamed, has them too); "" with the reason when none can be made.
std::string MakeTemporaryFile(const std::string& path, std::string& reason) {
    static std::atomic<int> made{0};
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name =
            PathIn(FolderOf(path), "." + NameOf(path) + "." + std::to_string(getpid()) + "-" +
                                       std::to_string(++made) + ".part");
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) {
            reason = std::strerror(errno);
            return "";
        }
    }
    reason = "no temporary file could be made beside it";
    return "";
}

// The file's data and its folder's entry on the disk; errors such as a full disk that
// the writes did not show yet show here.
bool SyncFile(const std::string& path, std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        reason = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
    return true;
}

void SyncFolder(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // best effort: the data itself is already safe
    close(fd);
}

// Gives the temporary file its name; without replace a file that is there already is kept.
bool Rename(const std::string& from, const std::string& to, bool replace, std::string& reason) {
    if (replace) {
        if (rename(from.c_str(), to.c_str()) == 0) return true;
        reason = std::strerror(errno);
        return false;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails just as well when
        // the name is taken.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return true;
        }
    }
    reason = errno == EEXIST ? "the file exists (--force replaces it)" : std::strerror(errno);
    return false;
}

struct ScalerDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using ffmpeg::CodecContextPtr;
using ffmpeg::ErrorText;
using ffmpeg::FramePtr;
using ffmpeg::PacketPtr;
using ffmpeg::ResamplerPtr;

}  // namespace

// The libraries' side of a film: the muxer, the two encoders and the conversions. Used by
// one thread at a time.
class Encoder {
public:
    ~Encoder() {
        if (muxer_ && muxer_->pb) avio_closep(&muxer_->pb);
        avformat_free_context(muxer_);
    }

    bool Open(const std::string& file, Container container, const FilmFormat& format,
              std::string& reason) {
        const ContainerInfo& info = InfoOf(container);
        format_ = format;
        const std::string url = "file:" + file;
        int error = avformat_alloc_output_context2(&muxer_, nullptr, info.Muxer, url.c_str());
        if (!muxer_)
            return Refuse(reason, std::string("FFmpeg has no ") + info.Muxer + " muxer: " +
                                      ErrorText(error < 0 ? error : AVERROR_MUXER_NOT_FOUND));
        if (!OpenPicture(info, reason)) return false;
        if (format.SoundRate > 0 && !OpenSound(info, reason)) return false;
        error = avio_open(&muxer_->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (error < 0) return Refuse(reason, ErrorText(error));
        AVDictionary* options = nullptr;
        // The index at the front, so that a browser plays the film while it loads.
        const bool set =
            container != Container::Mp4 || SetOptions(options, {{"movflags", "+faststart"}});
        error = set ? avformat_write_header(muxer_, &options) : AVERROR(ENOMEM);
        av_dict_free(&options);
        if (error < 0) return Refuse(reason, ErrorText(error));
        return true;
    }

    bool Picture(const uint8_t* rgba) {
        if (const int error = av_frame_make_writable(picture_.get()); error < 0)
            return Fail(ErrorText(error));
        // OpenGL gives the bottom row first: start at the last row and step backwards.
        const int stride = format_.Width * 4;
        source_->data[0] =
            const_cast<uint8_t*>(rgba) + static_cast<ptrdiff_t>(format_.Height - 1) * stride;
        source_->linesize[0] = -stride;
        const int scaled = sws_scale_frame(scaler_.get(), picture_.get(), source_.get());
        if (scaled < 0) return Fail(ErrorText(scaled));
        picture_->pts = picturesSent_++;
        return Encode(pictureCodec_.get(), pictureStream_, picture_.get());
    }

    bool Sound(const float* frames, size_t count) {
        if (!soundCodec_) return true;
        uint8_t** converted = converted_->extended_data;
        while (count > 0) {
            const int run = static_cast<int>(std::min<size_t>(count, ConvertedFrames));
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(frames)};
            const int made = swr_convert(resampler_.get(), converted, run, in, run);
            const int kept = made < 0 ? made
                                      : av_audio_fifo_write(
                                            fifo_.get(), reinterpret_cast<void**>(converted), made);
            if (kept < 0) return Fail("the sound could not be converted: " + ErrorText(kept));
            if (kept != made) return Fail("the sound could not be converted");
            frames += static_cast<size_t>(run) * 2;
            count -= static_cast<size_t>(run);
            if (!EncodeWholeSoundFrames()) return false;
        }
        return true;
    }

    // The rest of the sound, both encoders emptied, the index written, the file closed.
    bool End() {
        if (soundCodec_) {
            if (av_audio_fifo_size(fifo_.get()) > 0 &&
                !EncodeSoundFrame(av_audio_fifo_size(fifo_.get())))
                return false;
            if (!Encode(soundCodec_.get(), soundStream_, nullptr)) return false;
        }
        if (!Encode(pictureCodec_.get(), pictureStream_, nullptr)) return false;
        const int error = av_write_trailer(muxer_);
        if (error < 0) return Fail(ErrorText(error));
        if (muxer_->pb->error < 0) return Fail(ErrorText(muxer_->pb->error));
        const int closed = avio_closep(&muxer_->pb);
        if (closed < 0) return Fail(ErrorText(closed));
        return true;
    }

    std::string FirstError() {
        std::lock_guard<std::mutex> guard(errorLock_);
        return Error;
    }

private:
    std::string Error;  // the first failure
    bool Refuse(std::string& reason, const std::string& why) {
        reason = why;
        return false;
    }
    bool Fail(const std::string& why) {
        std::lock_guard<std::mutex> guard(errorLock_);
        if (Error.empty()) Error = why;
        return false;
    }
    // False, with FFmpeg's words for it, when an allocation gave nothing.
    static bool Allocated(const void* made, std::string& reason) {
        if (!made) reason = ErrorText(AVERROR(ENOMEM));
        return made != nullptr;
    }
    // The encoder's options; false when one of them could not be stored.
    static bool SetOptions(AVDictionary*& options,
                           std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values)
            if (av_dict_set(&options, key, value, 0) < 0) return false;
        return true;
    }

    // The encoder of that name, with a new context for it in context; null when FFmpeg has
    // none of that name or the context could not be made.
    const AVCodec* NewEncoder(const char* name, CodecContextPtr& context, std::string& reason) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) {
            Refuse(reason, std::string("FFmpeg has no ") + name);
            return nullptr;
        }
        context.reset(avcodec_alloc_context3(codec));
        return Allocated(context.get(), reason) ? codec : nullptr;
    }

    bool OpenPicture(const ContainerInfo& info, std::string& reason) {
        const AVCodec* codec = NewEncoder(info.PictureCodec, pictureCodec_, reason);
        if (!codec) return false;
        AVCodecContext* c = pictureCodec_.get();
        c->width = format_.Width;
        c->height = format_.Height;
        c->time_base = AVRational{1, format_.Fps};
        c->framerate = AVRational{format_.Fps, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->thread_count = 0;  // as many as there are cores
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        bool set = av_dict_set_int(&options, "crf", format_.Crf, 0) >= 0;
        if (std::strcmp(info.PictureCodec, "libvpx-vp9") == 0) {
            // Constant quality: no bit rate aimed at.
            c->bit_rate = 0;
            set = set && SetOptions(options, {{"deadline", "good"},
                                              {"cpu-used", "4"},
                                              {"row-mt", "1"},
                                              {"tile-columns", "2"}});
        } else {
            // The preset live streaming uses: without trellis quantisation, which costs
            // a third of the time on a picture of points, at the same rate factor.
            set = set && SetOptions(options, {{"preset", "veryfast"}});
        }
        int error = set ? avcodec_open2(c, codec, &options) : AVERROR(ENOMEM);
        av_dict_free(&options);
        if (error < 0)
            return Refuse(reason, info.PictureCodec + std::string(": ") + ErrorText(error));
        pictureStream_ = avformat_new_stream(muxer_, nullptr);
        if (!Allocated(pictureStream_, reason)) return false;
        pictureStream_->time_base = c->time_base;
        error = avcodec_parameters_from_context(pictureStream_->codecpar, c);
        if (error < 0) return Refuse(reason, ErrorText(error));

        picture_.reset(av_frame_alloc());
        if (!Allocated(picture_.get(), reason)) return false;
        picture_->format = c->pix_fmt;
        picture_->width = c->width;
        picture_->height = c->height;
        picture_->color_range = c->color_range;
        picture_->colorspace = c->colorspace;
        picture_->color_primaries = c->color_primaries;
        picture_->color_trc = c->color_trc;
        error = av_frame_get_buffer(picture_.get(), 0);
        if (error < 0) return Refuse(reason, ErrorText(error));
        // Same size, full-range RGB in, BT.709 limited-range YUV out.
        scaler_.reset(sws_alloc_context());
        SwsContext* scaler = scaler_.get();
        if (!Allocated(scaler, reason)) return false;
        av_opt_set_int(scaler, "srcw", c->width, 0);
        av_opt_set_int(scaler, "srch", c->height, 0);
        av_opt_set_int(scaler, "src_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(scaler, "dstw", c->width, 0);
        av_opt_set_int(scaler, "dsth", c->height, 0);
        av_opt_set_int(scaler, "dst_format", c->pix_fmt, 0);
        // In slices on four threads: one alone takes longer over a large picture than
        // drawing it does, and more spend their time being woken.
        av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0);
        av_opt_set_int(scaler, "threads", 4, 0);
        error = sws_init_context(scaler, nullptr, nullptr);
        if (error < 0)
            return Refuse(reason, "libswscale cannot convert the pictures: " + ErrorText(error));
        sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        source_.reset(av_frame_alloc());
        if (!Allocated(source_.get(), reason)) return false;
        source_->format = AV_PIX_FMT_RGBA;
        source_->width = c->width;
        source_->height = c->height;
        source_->color_range = AVCOL_RANGE_JPEG;
        picturePacket_.reset(av_packet_alloc());
        return Allocated(picturePacket_.get(), reason);
    }

    bool OpenSound(const ContainerInfo& info, std::string& reason) {
        const AVCodec* codec = NewEncoder(info.SoundCodec, soundCodec_, reason);
        if (!codec) return false;
        AVCodecContext* c = soundCodec_.get();
        c->sample_rate = format_.SoundRate;
        av_channel_layout_default(&c->ch_layout, 2);
        c->sample_fmt = SoundFormat(codec);
        c->time_base = AVRational{1, format_.SoundRate};
        if (info.SoundBitRate > 0) c->bit_rate = info.SoundBitRate;
        if (c->sample_fmt == AV_SAMPLE_FMT_S16) c->bits_per_raw_sample = 16;
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int error = avcodec_open2(c, codec, nullptr);
        if (error < 0)
            return Refuse(reason, info.SoundCodec + std::string(": ") + ErrorText(error));
        soundStream_ = avformat_new_stream(muxer_, nullptr);
        if (!Allocated(soundStream_, reason)) return false;
        soundStream_->time_base = c->time_base;
        error = avcodec_parameters_from_context(soundStream_->codecpar, c);
        if (error < 0) return Refuse(reason, ErrorText(error));

        // Only the sample format changes: the rate was chosen for the codec already.
        SwrContext* resampler = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        error = swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate,
                                    &stereo, AV_SAMPLE_FMT_FLT, c->sample_rate, 0, nullptr);
        resampler_.reset(resampler);  // freed with the encoder, whatever comes next
        if (error >= 0) error = swr_init(resampler);
        if (error < 0)
            return Refuse(reason, "libswresample cannot convert the sound: " + ErrorText(error));
        soundFrameSize_ = c->frame_size > 0 ? c->frame_size : 4096;
        fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, 2, soundFrameSize_ * 4));
        soundPacket_.reset(av_packet_alloc());
        if (!Allocated(fifo_.get(), reason) || !Allocated(soundPacket_.get(), reason)) return false;
        // The sound on its way to the FIFO, and from it to the encoder: buffers made once for
        // the film.
        return AllocateSound(converted_, ConvertedFrames, reason) &&
               AllocateSound(sound_, soundFrameSize_, reason);
    }

    // A frame of the given length in the codec's sample format, with its buffer.
    bool AllocateSound(FramePtr& frame, int length, std::string& reason) {
        frame.reset(av_frame_alloc());
        if (!Allocated(frame.get(), reason)) return false;
        AVFrame* f = frame.get();
        f->format = soundCodec_->sample_fmt;
        f->sample_rate = soundCodec_->sample_rate;
        f->nb_samples = length;
        int error = av_channel_layout_copy(&f->ch_layout, &soundCodec_->ch_layout);
        if (error >= 0) error = av_frame_get_buffer(f, 0);
        if (error < 0) return Refuse(reason, ErrorText(error));
        return true;
    }

    // Floats where the codec takes them (AAC, Opus), else its first format (16-bit FLAC,
    // sample-exact to the 16-bit sound the player hears).
    static AVSampleFormat SoundFormat(const AVCodec* codec) {
        const AVSampleFormat* formats = codec->sample_fmts;
        if (!formats) return AV_SAMPLE_FMT_FLT;
        for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) return *f;
        return formats[0];
    }

    bool EncodeWholeSoundFrames() {
        while (av_audio_fifo_size(fifo_.get()) >= soundFrameSize_)
            if (!EncodeSoundFrame(soundFrameSize_)) return false;
        return true;
    }

    // Sends frames of the FIFO's sound (at most a codec frame) to the encoder.
    bool EncodeSoundFrame(int frames) {
        AVFrame* f = sound_.get();
        // The encoder may still hold the last frame's buffer: then this gives a new one.
        f->nb_samples = soundFrameSize_;
        if (const int error = av_frame_make_writable(f); error < 0) return Fail(ErrorText(error));
        f->nb_samples = frames;
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(f->data), frames) != frames)
            return Fail("the sound could not be read back");
        f->pts = soundSent_;
        soundSent_ += frames;
        return Encode(soundCodec_.get(), soundStream_, f);
    }

    // Sends one frame (nullptr: the end) and writes every packet that comes out. The
    // pictures and the sound are encoded on threads of their own; they meet in the muxer.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        AVPacket* packet = codec == pictureCodec_.get() ? picturePacket_.get() : soundPacket_.get();
        int error = avcodec_send_frame(codec, frame);
        if (error < 0) return Fail(ErrorText(error));
        for (;;) {
            error = avcodec_receive_packet(codec, packet);
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
            if (error < 0) return Fail(ErrorText(error));
            // A picture lasts one frame; the MP4 muxer ends the track's edit list by it.
            if (packet->duration == 0 && codec == pictureCodec_.get()) packet->duration = 1;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            std::lock_guard<std::mutex> guard(muxLock_);
            error = av_interleaved_write_frame(muxer_, packet);
            if (error < 0) return Fail(ErrorText(error));
        }
    }

    FilmFormat format_;
    AVFormatContext* muxer_ = nullptr;
    CodecContextPtr pictureCodec_;
    CodecContextPtr soundCodec_;
    AVStream* pictureStream_ = nullptr;
    AVStream* soundStream_ = nullptr;
    FramePtr source_;  // the picture as OpenGL gave it, in the slot it was read into
    FramePtr picture_;
    FramePtr sound_;
    FramePtr converted_;  // the sound converted to the codec's sample format
    PacketPtr picturePacket_;
    PacketPtr soundPacket_;
    std::mutex muxLock_;
    std::mutex errorLock_;
    std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
    ResamplerPtr resampler_;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo_;
    int soundFrameSize_ = 0;
    int64_t picturesSent_ = 0;
    int64_t soundSent_ = 0;
};

bool ContainerOf(const std::string& path, Container& container) {
    const std::string extension = AsciiLower(::ExtensionOf(path));
    for (const ContainerInfo& info : ContainerTable) {
        if (extension == info.Extension) {
            container = info.Kind;
            return true;
        }
    }
    return false;
}

const char* CodecNames(Container container) { return InfoOf(container).Names; }

std::vector<Container> Containers() {
    std::vector<Container> all;
    for (const ContainerInfo& info : ContainerTable) all.push_back(info.Kind);
    return all;
}

const char* ExtensionOf(Container container) { return InfoOf(container).Extension; }

std::string ExtensionList() {
    std::string list;
    const size_t count = std::size(ContainerTable);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 == count ? " or " : ", ";
        list += std::string(".") + ContainerTable[i].Extension;
    }
    return list;
}

CrfRange CrfRangeOf(Container container) { return InfoOf(container).Crf; }

int SoundRateFor(Container container, int rate) {
    constexpr int Fallback = 48000;
    std::string unloaded;  // Create says why
    if (!ffmpeg::Load(unloaded)) return rate;
    const AVCodec* codec = avcodec_find_encoder_by_name(InfoOf(container).SoundCodec);
    if (!codec || !codec->supported_samplerates) return rate;
    for (const int* r = codec->supported_samplerates; *r != 0; ++r)
        if (*r == rate) return rate;
    return Fallback;
}

std::unique_ptr<Film> Film::Create(const std::string& path, Container container,
                                   const FilmFormat& format, std::string& reason) {
    // FFmpeg keeps the encoders' notes on what they chose to itself: their errors reach
    // the user as the reason.
    if (!ffmpeg::Load(reason)) return nullptr;
    if (format.Width <= 0 || format.Height <= 0 || format.Width % 2 || format.Height % 2 ||
        format.Fps <= 0) {
        reason = "the picture must have an even width and height and a frame rate";
        return nullptr;
    }
    std::unique_ptr<Film> film(new Film());
    film->path_ = path;
    film->temporary_ = MakeTemporaryFile(path, reason);
    if (film->temporary_.empty()) return nullptr;
    film->encoder_ = std::make_unique<Encoder>();
    if (!film->encoder_->Open(film->temporary_, container, format, reason)) return nullptr;
    film->pictureBytes_ = static_cast<size_t>(format.Width) * format.Height * 4;
    film->slots_.assign(PictureSlots, std::vector<uint8_t>(film->pictureBytes_));
    film->slotBusy_.assign(PictureSlots, false);
    Film* self = film.get();
    film->thread_ = std::thread([self] { self->EncodeLoop(self->queue_, "veltra-encoder"); });
    film->soundThread_ =
        std::thread([self] { self->EncodeLoop(self->soundQueue_, "veltra-sound"); });
    return film;
}

Film::~Film() {
    StopEncoder();
    encoder_.reset();
    if (!finished_ && !temporary_.empty()) unlink(temporary_.c_str());
}

uint8_t* Film::NextPicture() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (!failure_.empty()) return nullptr;
        for (int i = 0; i < PictureSlots; ++i) {
            if (!slotBusy_[i]) {
                slotBusy_[i] = true;
                return slots_[i].data();
            }
        }
        changed_.wait(guard);
    }
}

void Film::SendPicture(uint8_t* room) {
    std::lock_guard<std::mutex> guard(lock_);
    Item item;
    for (int i = 0; i < PictureSlots; ++i)
        if (slots_[i].data() == room && slotBusy_[i]) item.Picture = i;
    if (item.Picture < 0) return;
    queue_.push_back(std::move(item));
    changed_.notify_all();
}

void Film::SendSound(const float* frames, size_t count) {
    if (count == 0) return;
    Item item;
    item.Sound.assign(frames, frames + 2 * count);
    std::lock_guard<std::mutex> guard(lock_);
    soundQueue_.push_back(std::move(item));
    changed_.notify_all();
}

std::string Film::Failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
}

void Film::NoteFailure() {
    const std::string why = encoder_->FirstError();
    std::lock_guard<std::mutex> guard(lock_);
    if (failure_.empty()) failure_ = why.empty() ? "the encoder failed" : why;
    changed_.notify_all();
}

void Film::EncodeLoop(std::deque<Item>& queue, const char* name) {
    pthread_setname_np(pthread_self(), name);
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&queue] { return !queue.empty(); });
            item = std::move(queue.front());
            queue.pop_front();
        }
        if (item.End) return;
        // After a failure nothing more is encoded: the film cannot be finished.
        const bool failed = !Failure().empty();
        bool ok = true;
        if (item.Picture >= 0) {
            if (!failed) ok = encoder_->Picture(slots_[item.Picture].data());
            std::lock_guard<std::mutex> guard(lock_);
            slotBusy_[item.Picture] = false;
            changed_.notify_all();
        } else if (!failed) {
            ok = encoder_->Sound(item.Sound.data(), item.Sound.size() / 2);
        }
        if (!ok) NoteFailure();
    }
}

void Film::StopEncoder() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        Item end;
        end.End = true;
        queue_.push_back(end);
        soundQueue_.push_back(end);
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (soundThread_.joinable()) soundThread_.join();
}

bool Film::Finish(bool replace, std::string& reason) {
    StopEncoder();
    reason = Failure();
    if (!reason.empty()) return false;
    if (!encoder_->End()) {
        reason = encoder_->FirstError();
        return false;
    }
    encoder_.reset();
    if (!SyncFile(temporary_, reason)) return false;
    if (!Rename(temporary_, path_, replace, reason)) return false;
    finished_ = true;
    SyncFolder(path_);
    return true;
}

}  // namespace video
