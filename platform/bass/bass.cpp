// The BASS_* calls: argument checks, error codes and handle lookups; the work is
// done by the engine, the channels and the decoders.
#include "platform/bass/bass.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/bass/channel.h"
#include "platform/bass/decoder_openmpt.h"
#include "platform/bass/decoders.h"
#include "platform/bass/engine.h"
#include "platform/bass/sniff.h"
#include "platform/bass/source.h"
#include "platform/bass/spectrum.h"

using bass::AudioFormat;
using bass::Channel;
using bass::Decoder;
using bass::Engine;
using bass::Source;
using bass::TheEngine;
using bass::Transport;

namespace {

// As in the original library, the error code belongs to the calling thread.
thread_local int lastError = BASS_OK;
// And the words for it, as the decoders gave them.
thread_local std::string lastReason;

constexpr BOOL No = 0;
constexpr BOOL Yes = 1;

constexpr int DefaultRate = 44100;
constexpr int MinRate = 8000;
constexpr int MaxRate = 192000;

// Words for the codes that no decoder explains.
const char* ReasonOf(int error) {
    switch (error) {
        case BASS_ERROR_INIT:
            return "the audio library is not running";
        case BASS_ERROR_HANDLE:
            return "no such channel";
        case BASS_ERROR_FILEOPEN:
            return "the file cannot be opened";
        case BASS_ERROR_FILEFORM:
            return "not a format that can be played";
        case BASS_ERROR_ILLPARAM:
            return "an invalid parameter";
        default:
            return "the audio library refused";
    }
}

template <typename T>
T FailWith(int error, std::string reason, T result) {
    lastError = error;
    lastReason = std::move(reason);
    return result;
}

template <typename T>
T Fail(int error, T result) {
    return FailWith(error, ReasonOf(error), result);
}

template <typename T>
T Succeed(T result) {
    lastError = BASS_OK;
    lastReason.clear();
    return result;
}

constexpr QWORD BadQword = static_cast<QWORD>(-1);
constexpr DWORD BadDword = static_cast<DWORD>(-1);

// Bytes of one frame of 16-bit PCM at the channel's own channel count.
QWORD FrameBytes(const Channel& channel) { return 2u * static_cast<QWORD>(channel.Channels()); }

// The channel behind handle, or nothing with the error set. kind: 0 any, 1 stream,
// 2 module.
std::shared_ptr<Channel> Lookup(DWORD handle, int kind = 0) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> guard(engine.Lock());
    if (!engine.Started()) return Fail(BASS_ERROR_INIT, std::shared_ptr<Channel>());
    std::shared_ptr<Channel> channel = engine.Find(handle);
    if (!channel || (kind == 1 && channel->IsMusic()) || (kind == 2 && !channel->IsMusic())) {
        return Fail(BASS_ERROR_HANDLE, std::shared_ptr<Channel>());
    }
    return channel;
}

std::unique_ptr<Source> OpenSource(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   int& error, std::string& reason) {
    if (file == nullptr) {
        error = BASS_ERROR_FILEOPEN;
        reason = "no file name";
        return nullptr;
    }
    if (mem) {
        if (length == 0) {
            error = BASS_ERROR_ILLPARAM;
            reason = "an empty memory block";
            return nullptr;
        }
        error = BASS_OK;
        return Source::FromMemory(file, length);
    }
    return Source::OpenFile(static_cast<const char*>(file), offset, length, error, reason);
}

// Enters a new channel in the table, decoding its first chunk on the way so that it
// can start at once.
DWORD AddChannel(bool isMusic, std::unique_ptr<Decoder> decoder) {
    Engine& engine = TheEngine();
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (!engine.Started()) return Fail(BASS_ERROR_INIT, DWORD{0});
        channel = std::make_shared<Channel>(engine.NewHandle(), isMusic, std::move(decoder),
                                            engine.Rate(), !engine.NoSound());
    }
    channel->FillOnce(engine.Lock());
    std::lock_guard<std::mutex> guard(engine.Lock());
    if (!engine.Started()) return Fail(BASS_ERROR_INIT, DWORD{0});
    engine.Add(channel);
    return Succeed(channel->Handle());
}

BOOL FreeChannel(DWORD handle, int kind) {
    Engine& engine = TheEngine();
    std::shared_ptr<Channel> channel;
    {
        Engine::Cut cut(engine);
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (!engine.Started()) return Fail(BASS_ERROR_INIT, No);
        std::shared_ptr<Channel> found = engine.Find(handle);
        if (!found || (kind == 1 && found->IsMusic()) || (kind == 2 && !found->IsMusic())) {
            return Fail(BASS_ERROR_HANDLE, No);
        }
        channel = engine.Remove(handle);
    }
    // The decoder and its file are closed here, outside the lock (or by the feeder,
    // if it is decoding for this channel right now).
    channel.reset();
    return Succeed(Yes);
}

// An output that opens pulls a buffer or more at once: the channel is decoded that far
// ahead before it starts, so that its start never runs dry.
void DecodeForStart(Channel& channel) {
    Engine& engine = TheEngine();
    size_t wanted = 0;
    {
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (engine.NoSound()) return;
        wanted = channel.InputFor(2 * static_cast<size_t>(engine.LatencyFrames()));
    }
    while (channel.FillOnce(engine.Lock())) {
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (channel.Buffered() >= wanted) return;
    }
}

bool IsPlaying(const Channel& channel) {
    std::lock_guard<std::mutex> guard(TheEngine().Lock());
    return channel.State() == Transport::Playing;
}

// Moves the channel to frame and decodes ahead from there. The decoder moves first, the
// sound then moves at once (what the output holds of the old place is replaced).
bool MoveTo(Channel& channel, uint64_t frame) {
    Engine& engine = TheEngine();
    if (!channel.SeekDecoder(frame, engine.Lock())) return false;
    {
        Engine::Cut cut(engine, IsPlaying(channel));
        std::lock_guard<std::mutex> guard(engine.Lock());
        channel.TakeSeek(engine.MixFrame());
    }
    channel.FillOnce(engine.Lock());
    return true;
}

// The module renderer sets up its tables (some 15 ms) the first time a module is made:
// a module of nothing, made on a thread of its own while the output connects, takes
// that out of the first module's start. Once a process.
class ModuleWarmUp {
public:
    void Start() {
        if (started_) return;
        started_ = true;
        thread_ = std::thread([] {
            // A 4-channel module of one empty pattern and no samples.
            std::vector<uint8_t> module(1084 + 64 * 4 * 4, 0);
            module[950] = 1;  // one order: pattern 0
            module[951] = 127;
            std::memcpy(module.data() + 1080, "M.K.", 4);
            std::unique_ptr<Source> source = Source::FromMemory(module.data(), module.size());
            std::string reason;
            bass::OpenOpenmpt(*source, bass::ModuleOptions{}, reason);
        });
    }
    ~ModuleWarmUp() {
        if (thread_.joinable()) thread_.join();
    }

private:
    bool started_ = false;
    std::thread thread_;
};

ModuleWarmUp WarmUp;

}  // namespace

DWORD BASS_GetVersion() { return 0x02040000; }

int BASS_ErrorGetCode() { return lastError; }

const char* BassErrorReason() { return lastReason.c_str(); }

BOOL BASS_Init(int device, DWORD freq, DWORD flags, uintptr_t win, const void* clsid) {
    (void)win;
    (void)clsid;
    if (device < -1 || device > 1) return Fail(BASS_ERROR_DEVICE, No);
    int rate = freq == 0 ? DefaultRate : static_cast<int>(freq);
    if (freq > static_cast<DWORD>(MaxRate) || rate < MinRate) {
        return Fail(BASS_ERROR_ILLPARAM, No);
    }
    if (device != 0) WarmUp.Start();
    int error = TheEngine().Start(device, rate, (flags & BASS_DEVICE_QUIET) == 0);
    if (error != BASS_OK) return Fail(error, No);
    return Succeed(Yes);
}

BOOL BASS_Free() {
    if (!TheEngine().Shut()) return Fail(BASS_ERROR_INIT, No);
    return Succeed(Yes);
}

BOOL BASS_Start() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> guard(engine.Lock());
    if (!engine.Started()) return Fail(BASS_ERROR_INIT, No);
    engine.SetOutputRunning(true);
    return Succeed(Yes);
}

BOOL BASS_Stop() {
    Engine& engine = TheEngine();
    Engine::Cut cut(engine);
    std::lock_guard<std::mutex> guard(engine.Lock());
    if (!engine.Started()) return Fail(BASS_ERROR_INIT, No);
    engine.SetOutputRunning(false);
    return Succeed(Yes);
}

float BASS_GetVolume() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> guard(engine.Lock());
    if (!engine.Started()) return Fail(BASS_ERROR_INIT, -1.0f);
    return Succeed(engine.Volume());
}

BOOL BASS_SetVolume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        std::lock_guard<std::mutex> guard(TheEngine().Lock());
        if (!TheEngine().Started()) return Fail(BASS_ERROR_INIT, No);
        return Fail(BASS_ERROR_ILLPARAM, No);
    }
    Engine& engine = TheEngine();
    // What the output holds is heard at the new volume at once.
    Engine::Cut cut(engine, BASS_GetVolume() != volume);
    std::lock_guard<std::mutex> guard(engine.Lock());
    if (!engine.Started()) return Fail(BASS_ERROR_INIT, No);
    engine.SetVolume(volume);
    return Succeed(Yes);
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    {
        Engine& engine = TheEngine();
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (!engine.Started()) return Fail(BASS_ERROR_INIT, HSTREAM{0});
    }
    int error = BASS_OK;
    std::string reason;
    std::unique_ptr<Source> source = OpenSource(mem, file, offset, length, error, reason);
    if (!source) return FailWith(error, reason, HSTREAM{0});
    if (source->Size() == 0) return FailWith(BASS_ERROR_FILEFORM, "an empty file", HSTREAM{0});
    const bass::Sniffed sniffed = bass::SniffAudio(*source);
    if (sniffed.Format == AudioFormat::Unknown) {
        return FailWith(BASS_ERROR_FILEFORM, bass::NotAudio, HSTREAM{0});
    }
    // A module is not a stream: refusing it lets the caller try it as music.
    if (sniffed.Format == AudioFormat::Module) {
        return FailWith(BASS_ERROR_FILEFORM, "a module, not a stream", HSTREAM{0});
    }
    std::unique_ptr<Decoder> decoder = bass::OpenStreamDecoder(
        sniffed, std::move(source), (flags & BASS_STREAM_PRESCAN) != 0, reason);
    if (!decoder) return FailWith(BASS_ERROR_FILEFORM, reason, HSTREAM{0});
    return AddChannel(false, std::move(decoder));
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                      DWORD freq) {
    int rate = DefaultRate;
    {
        Engine& engine = TheEngine();
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (!engine.Started()) return Fail(BASS_ERROR_INIT, HMUSIC{0});
        rate = engine.Rate();
    }
    if (freq != 0) {
        if (freq < static_cast<DWORD>(MinRate) || freq > static_cast<DWORD>(MaxRate)) {
            return Fail(BASS_ERROR_ILLPARAM, HMUSIC{0});
        }
        rate = static_cast<int>(freq);
    }
    int error = BASS_OK;
    std::string reason;
    std::unique_ptr<Source> source = OpenSource(mem, file, offset, length, error, reason);
    if (!source) return FailWith(error, reason, HMUSIC{0});
    if (source->Size() == 0) return FailWith(BASS_ERROR_FILEFORM, "an empty file", HMUSIC{0});
    // The module decoder reads the whole file: what the sniffer reads is kept for it.
    source->KeepHead(bass::SniffHeadBytes());
    const bass::Sniffed sniffed = bass::SniffAudio(*source);
    if (sniffed.Format == AudioFormat::Unknown) {
        return FailWith(BASS_ERROR_FILEFORM, bass::NotAudio, HMUSIC{0});
    }
    if (sniffed.Format != AudioFormat::Module) {
        // A stream is not music either; one that cannot be opened is explained as the
        // stream loader explained it.
        if (bass::OpenStreamDecoder(sniffed, std::move(source), false, reason)) {
            reason = "a stream, not a module";
        }
        return FailWith(BASS_ERROR_FILEFORM, reason, HMUSIC{0});
    }
    bass::ModuleOptions options;
    options.rate = rate;
    options.ramps = (flags & BASS_MUSIC_RAMPS) != 0;
    options.resetOnSeek = (flags & BASS_MUSIC_POSRESET) != 0;
    std::unique_ptr<Decoder> decoder = bass::OpenOpenmpt(*source, options, reason);
    if (!decoder) return FailWith(BASS_ERROR_FILEFORM, reason, HMUSIC{0});
    return AddChannel(true, std::move(decoder));
}

BOOL BASS_StreamFree(HSTREAM handle) { return FreeChannel(handle, 1); }

BOOL BASS_MusicFree(HMUSIC handle) { return FreeChannel(handle, 2); }

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return No;
    Engine& engine = TheEngine();
    engine.ReopenLostOutput();
    bool fromStart = restart != 0;
    {
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (!engine.OutputRunning()) return Fail(BASS_ERROR_START, No);
        // Playing: nothing to do.
        if (!fromStart && channel->State() == Transport::Playing) return Succeed(Yes);
        // A channel that played to its end starts again.
        if (channel->State() == Transport::Stopped && channel->ReachedEnd()) fromStart = true;
    }
    // The decoder moves to the start first; the sound moves with the change below.
    if (fromStart && !channel->SeekDecoder(0, engine.Lock())) return Fail(BASS_ERROR_POSITION, No);
    // Paused or stopped: resumes where it was.
    if (!fromStart) DecodeForStart(*channel);
    {
        Engine::Cut cut(engine);
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (fromStart) channel->TakeSeek(engine.MixFrame());
        channel->SetState(Transport::Playing);
    }
    if (fromStart) DecodeForStart(*channel);
    engine.WakeOutput();
    engine.PokeFeeder();
    return Succeed(Yes);
}

BOOL BASS_ChannelPause(DWORD handle) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return No;
    Engine& engine = TheEngine();
    {
        std::lock_guard<std::mutex> guard(engine.Lock());
        if (channel->State() == Transport::Paused) return Fail(BASS_ERROR_ALREADY, No);
        if (channel->State() == Transport::Stopped) return Fail(BASS_ERROR_NOPLAY, No);
    }
    Engine::Cut cut(engine);
    std::lock_guard<std::mutex> guard(engine.Lock());
    // It may have played to its end meanwhile.
    if (channel->State() != Transport::Playing) return Fail(BASS_ERROR_NOPLAY, No);
    channel->FadeOut(engine.MixFrame());
    channel->SetState(Transport::Paused);
    return Succeed(Yes);
}

BOOL BASS_ChannelStop(DWORD handle) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return No;
    Engine& engine = TheEngine();
    uint64_t heard = 0;
    {
        Engine::Cut cut(engine, IsPlaying(*channel));
        std::lock_guard<std::mutex> guard(engine.Lock());
        engine.Settle();
        if (channel->State() == Transport::Stopped) return Succeed(Yes);
        heard = channel->HeardFrame(engine.HeardOut());
        channel->FadeOut(engine.MixFrame());
        channel->SetState(Transport::Stopped);
    }
    // What was decoded beyond the frame heard is dropped, so playing on resumes at
    // exactly the position shown.
    MoveTo(*channel, heard);
    return Succeed(Yes);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return BASS_ACTIVE_STOPPED;
    std::lock_guard<std::mutex> guard(TheEngine().Lock());
    TheEngine().Settle();
    lastError = BASS_OK;
    lastReason.clear();
    switch (channel->State()) {
        case Transport::Playing:
            return channel->Stalled() ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING;
        case Transport::Paused:
            return BASS_ACTIVE_PAUSED;
        case Transport::Stopped:
            break;
    }
    return BASS_ACTIVE_STOPPED;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return BadQword;
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, BadQword);
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> guard(engine.Lock());
    engine.Settle();
    return Succeed(channel->HeardFrame(engine.HeardOut()) * FrameBytes(*channel));
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return BadQword;
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, BadQword);
    return Succeed(channel->Length() * FrameBytes(*channel));
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return -1.0;
    const double bytesPerSecond = static_cast<double>(FrameBytes(*channel)) * channel->Rate();
    return Succeed(static_cast<double>(pos) / bytesPerSecond);
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return BadQword;
    if (!(pos >= 0.0) || !std::isfinite(pos)) return Fail(BASS_ERROR_ILLPARAM, BadQword);
    // A hair above the product, so that a time made from a whole frame count gives
    // that frame back despite rounding in the division.
    const double frames = std::floor(pos * channel->Rate() + 1e-6);
    if (frames >= 1e18) return Fail(BASS_ERROR_ILLPARAM, BadQword);
    return Succeed(static_cast<QWORD>(frames) * FrameBytes(*channel));
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return No;
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, No);
    const uint64_t frame = pos / FrameBytes(*channel);
    if (frame > channel->Length()) return Fail(BASS_ERROR_POSITION, No);
    if (!MoveTo(*channel, frame)) return Fail(BASS_ERROR_POSITION, No);
    return Succeed(Yes);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return No;
    if (info == nullptr) return Fail(BASS_ERROR_ILLPARAM, No);
    info->freq = static_cast<DWORD>(channel->Rate());
    info->chans = static_cast<DWORD>(channel->Channels());
    info->flags = 0;
    info->ctype = channel->IsMusic() ? BASS_CTYPE_MUSIC_MOD : BASS_CTYPE_STREAM;
    return Succeed(Yes);
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return BadDword;
    if (length != BASS_DATA_FFT2048) return Fail(BASS_ERROR_NOTAVAIL, BadDword);
    if (buffer == nullptr) return Fail(BASS_ERROR_ILLPARAM, BadDword);
    auto* magnitudes = static_cast<float*>(buffer);
    float samples[bass::SpectrumFrames];
    bool silent = false;
    {
        Engine& engine = TheEngine();
        std::lock_guard<std::mutex> guard(engine.Lock());
        engine.Settle();
        silent = channel->State() == Transport::Stopped;
        if (!silent) channel->HeardWindow(samples, engine.HeardOut());
    }
    if (silent) {
        std::fill(magnitudes, magnitudes + bass::FftBins, 0.0f);
    } else {
        bass::Spectrum2048(samples, magnitudes);
    }
    return Succeed(static_cast<DWORD>(bass::SpectrumFrames * FrameBytes(*channel)));
}

size_t BassNoSoundRender(float* out, size_t frames) {
    return TheEngine().RenderNoSound(out, frames);
}

BOOL BassChannelReachedEnd(DWORD handle) {
    std::shared_ptr<Channel> channel = Lookup(handle);
    if (!channel) return No;
    std::lock_guard<std::mutex> guard(TheEngine().Lock());
    TheEngine().Settle();
    return channel->State() == Transport::Stopped && channel->ReachedEnd() ? Yes : No;
}

void BassNoSoundAdvance(double seconds) { TheEngine().AdvanceNoSound(seconds); }

void BassSetRelaxedOutput(BOOL relaxed) { TheEngine().SetRelaxed(relaxed != 0); }

void BassSetEndHandler(void (*handler)()) { TheEngine().SetEndHandler(handler); }
