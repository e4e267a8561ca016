#include "shell/render.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/music.h"
#include "platform/bass/bass.h"
#include "platform/video/video.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/filmpicture.h"
#include "shell/filmprogress.h"
#include "shell/nowplaying.h"
#include "shell/program.h"
#include "utils/clock.h"
#include "utils/console.h"
#include "utils/filename.h"
#include "utils/number.h"

namespace {

// Modules are rendered at the rate the player asks the sound card for, where the
// container's codec takes it.
constexpr int ModuleRate = 44100;
// The rates the audio library's "no sound" device runs at.
constexpr int LowestMusicRate = 8000;
constexpr int HighestMusicRate = 192000;

// One line on standard error, after whatever the progress line showed.
void Say(TProgressLine* line, const std::string& text) {
    if (line) line->Clear();
    std::fprintf(stderr, "veltra: %s\n", text.c_str());
    std::fflush(stderr);
}

// The whole text as a number of T, or false.
template <class T>
bool ReadNumber(const std::string& text, T& value) {
    const std::optional<T> number = ::ReadNumber<T>(text);
    if (number) value = *number;
    return number.has_value();
}

// The whole text as a number into the request's field, or false.
template <auto Field>
bool ReadField(const std::string& text, TRenderRequest& request) {
    return ReadNumber(text, request.*Field);
}

// "1280x720" (or "1280X720").
bool ReadSize(const std::string& text, int32_t& width, int32_t& height) {
    const size_t x = text.find_first_of("xX");
    return x != std::string::npos && ReadNumber(text.substr(0, x), width) &&
           ReadNumber(text.substr(x + 1), height);
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// What can be told from the request alone: the container, and sizes and rates a film
// can have. Empty when all is well, else the one line that says what is wrong.
std::string CheckRequest(const TRenderRequest& request, video::Container& container) {
    if (!video::ContainerOf(request.Output, container))
        return request.Output + ": a film is written as " + video::ExtensionList();
    if (request.Width < MinFilmSide || request.Height < MinFilmSide ||
        request.Width > MaxFilmSide || request.Height > MaxFilmSide || request.Width % 2 ||
        request.Height % 2)
        return "--size " + std::to_string(request.Width) + "x" + std::to_string(request.Height) +
               ": the width and the height must be even, from " + std::to_string(MinFilmSide) +
               " to " + std::to_string(MaxFilmSide);
    if (request.Fps < 1 || request.Fps > MaxFilmFps)
        return "--fps " + std::to_string(request.Fps) + ": the frame rate must be from 1 to " +
               std::to_string(MaxFilmFps);
    const video::CrfRange crf = video::CrfRangeOf(container);
    if (request.Crf >= 0 && (request.Crf < crf.Lowest || request.Crf > crf.Highest))
        return "--crf " + std::to_string(request.Crf) + ": " + video::CodecNames(container) +
               " takes " + std::to_string(crf.Lowest) + " to " + std::to_string(crf.Highest);
    if (!(request.Start >= 0.0) || !std::isfinite(request.Start))
        return "--start " + Seconds(request.Start) + ": the start must be 0 or later";
    if (request.Length >= 0.0 && (!(request.Length > 0.0) || !std::isfinite(request.Length)))
        return "--length " + Seconds(request.Length) + ": the length must be above 0";
    return "";
}

// The range of the music the film shows, in frames; empty text when it lies within the
// music, else the line that says why not.
std::string FilmFrames(const TRenderRequest& request, double musicSeconds, int64_t& frames) {
    const std::string length = DurationText(musicSeconds) + " long";
    if (request.Start >= musicSeconds)
        return "--start " + Seconds(request.Start) + ": the music is only " + length;
    const double seconds = request.Length < 0.0 ? musicSeconds - request.Start : request.Length;
    // A thousandth of a second of slack: a length typed from the music's own end is met.
    if (request.Start + seconds > musicSeconds + 0.001)
        return "--start " + Seconds(request.Start) + " --length " + Seconds(seconds) +
               ": runs past the end of the music, which is " + length;
    frames = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds * request.Fps - 1e-6)));
    return "";
}

void StopFilmMusic() {
    FreeMusic();
    BASS_Free();
}

// The music on the audio library's "no sound" device, which plays it as fast as it is
// asked to, at the rate of the film's sound: modules are rendered at that rate by
// libopenmpt; a stream keeps its own rate where the container's codec takes it and is
// resampled (with soxr, by the library) only where it does not.
bool StartFilmMusic(const std::string& music, video::Container container, int& rate,
                    std::string& detail) {
    rate = video::SoundRateFor(container, ModuleRate);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!BASS_Init(0, static_cast<DWORD>(rate), 0, 0, nullptr)) {
            detail = "the audio library could not start";
            return false;
        }
        if (!LoadMusicQuietly(music, false, &detail)) {
            BASS_Free();
            return false;
        }
        BASS_CHANNELINFO info{};
        if (!BASS_ChannelGetInfo(Channel, &info) || info.ctype != BASS_CTYPE_STREAM) return true;
        const int own = video::SoundRateFor(container, static_cast<int>(info.freq));
        if (own == rate || own < LowestMusicRate || own > HighestMusicRate) return true;
        StopFilmMusic();
        rate = own;
    }
    return true;
}

double SecondsSince(int64_t start) {
    return static_cast<double>(QueryPerformanceCounter() - start) / 1e9;
}

// Frame k's picture to the encoder, as soon as the reading thread has it; false once the
// encoder has failed.
bool SendPicture(const TFilmPicture& picture, video::Film& film, int64_t k) {
    uint8_t* room = film.NextPicture();
    if (!room) return false;
    picture.ReadLater(k, room, [&film, room] { film.SendPicture(room); });
    return true;
}

// The music from the last frame's moment to the next one's, k + 1, to the encoder; then
// what the frame loop reads of it, so that the next frame is drawn with the spectrum of
// its own moment.
class TFilmSound {
public:
    TFilmSound(int rate, int fps) : Rate(rate), Fps(fps) {}
    void PlayUpTo(int64_t frame, video::Film& film) {
        const int64_t end = frame * Rate / Fps;
        Sound.resize(2 * static_cast<size_t>(end - Done));
        BassNoSoundRender(Sound.data(), Sound.size() / 2);
        film.SendSound(Sound.data(), Sound.size() / 2);
        Done = end;
        PlayState = GetPlayState();
        FollowNowPlaying();
        SampleSpectrum();
    }

private:
    const int64_t Rate;
    const int64_t Fps;
    int64_t Done = 0;
    std::vector<float> Sound;
};

// Every frame of the film, each drawn while the one before it is finished, read and
// encoded on other threads. Returns when all are sent and read, the encoder failed, or a
// close signal arrived.
void RenderFrames(TFilmPicture& picture, video::Film& film, TFilmSound& sound,
                  TFilmProgress& progress, TProgressLine& line) {
    const int64_t start = QueryPerformanceCounter();
    for (int64_t k = 0; k < progress.Total; ++k) {
        if (window::CloseSignalNumber() != 0) break;
        picture.Draw(k);
        if (!SendPicture(picture, film, k)) break;
        sound.PlayUpTo(k + 1, film);
        progress.Frames = k + 1;
        progress.Elapsed = SecondsSince(start);
        line.Update(progress);
    }
    // The reads still to come hand their pictures to the film: they end before it does.
    picture.WaitForReads();
    progress.Elapsed = SecondsSince(start);
}

// How the render ends, once the frames are done: the film finished and named, or the
// reason it is not, as the exit status.
int EndFilm(video::Film& film, const TRenderRequest& request, TFilmProgress& progress,
            TProgressLine& line) {
    const int signum = window::CloseSignalNumber();
    std::string reason = film.Failure();
    if (signum != 0) {
        Say(&line, "interrupted; " + request.Output + " was not written");
        return RenderSignalBase + signum;
    }
    if (reason.empty() && film.Finish(request.Force, reason)) {
        line.Finish(progress, request.Output);
        return RenderWritten;
    }
    Say(&line, request.Output + ": " + reason);
    return RenderFailed;
}

// The film of the music already loaded, its frames counted.
int MakeFilm(const TRenderRequest& request, video::Container container, int rate, int64_t frames) {
    TFilmPicture picture;
    std::string reason;
    if (!picture.Open(request.Width, request.Height, request.Seed, reason)) {
        Say(nullptr, "no picture can be drawn without a display: " + reason);
        return RenderFailed;
    }
    video::FilmFormat format;
    format.Width = request.Width;
    format.Height = request.Height;
    format.Fps = request.Fps;
    format.Crf = request.Crf >= 0 ? request.Crf : video::CrfRangeOf(container).Default;
    format.SoundRate = rate;
    std::unique_ptr<video::Film> film =
        video::Film::Create(request.Output, container, format, reason);
    if (!film) {
        Say(nullptr, request.Output + ": " + reason);
        return RenderFailed;
    }
    if (request.Start > 0.0) SeekMusic(request.Start);
    BASS_ChannelPlay(Channel, 0);
    TProgressLine line(StandardErrorIsTerminal());
    TFilmProgress progress{0, frames, request.Fps, 0.0};
    TFilmSound sound(rate, request.Fps);
    RenderFrames(picture, *film, sound, progress, line);
    return EndFilm(*film, request, progress, line);
}

}  // namespace

bool AsksForFilm(const CommandLine& line) {
    return !line.Render.empty() || !line.Size.empty() || !line.Fps.empty() || !line.Start.empty() ||
           !line.Length.empty() || !line.Seed.empty() || !line.Crf.empty() || line.Force;
}

bool ReadRenderRequest(const CommandLine& line, TRenderRequest& request, std::string& fault) {
    request = TRenderRequest();
    if (line.Render.empty()) {
        fault = "--size, --fps, --start, --length, --seed, --crf and --force go with --render";
        return false;
    }
    request.Output = line.Render;
    request.Force = line.Force;
    if (!line.Size.empty() && !ReadSize(line.Size, request.Width, request.Height)) {
        fault = "--size " + line.Size + ": give the size as WIDTHxHEIGHT, such as 1280x720";
        return false;
    }
    const struct {
        const char* Option;
        const std::string& Text;
        bool (*Read)(const std::string&, TRenderRequest&);
        const char* Wanted;
    } numbers[] = {
        {"--fps", line.Fps, ReadField<&TRenderRequest::Fps>, "a whole number of frames a second"},
        {"--start", line.Start, ReadField<&TRenderRequest::Start>, "a number of seconds"},
        {"--length", line.Length, ReadField<&TRenderRequest::Length>, "a number of seconds"},
        {"--seed", line.Seed, ReadField<&TRenderRequest::Seed>, "a whole number from 0"},
        {"--crf", line.Crf, ReadField<&TRenderRequest::Crf>, "a whole number"},
    };
    for (const auto& number : numbers) {
        if (number.Text.empty() || number.Read(number.Text, request)) continue;
        fault = std::string(number.Option) + " " + number.Text + ": " + number.Wanted;
        return false;
    }
    if (line.Names.size() != 1) {
        fault = "--render makes a film of one music file; " +
                std::string(line.Names.empty() ? "none was" : "more than one was") + " named";
        return false;
    }
    request.Music = line.Names.front();
    return true;
}

int RenderFilm(const TRenderRequest& request) {
    video::Container container{};
    const std::string fault = CheckRequest(request, container);
    if (!fault.empty()) {
        Say(nullptr, fault);
        return RenderBadRequest;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(request.Output, ignored)) {
        Say(nullptr, request.Output + " is a folder; a film is written as a file");
        return RenderFailed;
    }
    if (FileExists(request.Output) && !request.Force) {
        Say(nullptr, request.Output + " exists; --force replaces it");
        return RenderFailed;
    }
    window::InstallSignalHandlers();
    // Standard error read through a pipe whose reader goes away (a closed terminal, `| head`)
    // must not end the render halfway with the film unfinished: the lines are lost instead.
    std::signal(SIGPIPE, SIG_IGN);

    int rate = 0;
    std::string detail;
    // The track's title comes from the file the settings name, as in the window.
    Settings.FileName = request.Music;
    if (!StartFilmMusic(request.Music, container, rate, detail)) {
        Say(nullptr, detail);
        return RenderFailed;
    }
    int64_t frames = 0;
    const std::string range = FilmFrames(request, MusicLengthSeconds(), frames);
    if (!range.empty()) {
        StopFilmMusic();
        Say(nullptr, range);
        return RenderBadRequest;
    }

    const int status = MakeFilm(request, container, rate, frames);
    StopFilmMusic();
    return status;
}
