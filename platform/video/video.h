// Films written with FFmpeg's libraries: pictures as OpenGL reads them (RGBA, the bottom
// row first) turned into YUV 4:2:0 by libswscale and encoded by libavcodec (H.264 with
// libx264, VP9 with libvpx), the sound (AAC, FLAC or Opus) beside them, in an MP4,
// Matroska or WebM file by libavformat. The pictures and the sound are encoded on threads of
// their own, so the next picture is drawn while the last one is encoded. The film is written
// under a temporary name beside the one asked for and takes that name only once complete.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace video {

enum class Container { Mp4, Mkv, Webm };

// Every container a film is written in, in the order the help and the messages name them;
// one table gives each its extension, muxer, codecs and rate factors.
std::vector<Container> Containers();
// The container's file extension, without its dot: "mp4".
const char* ExtensionOf(Container container);
// The extensions for a message: ".mp4, .mkv or .webm".
std::string ExtensionList();

// The container a file name asks for by its extension (in any case): one of Containers().
bool ContainerOf(const std::string& path, Container& container);

// What the container holds, for messages: "H.264 and AAC".
const char* CodecNames(Container container);

// The constant rate factors the container's picture codec takes, and the one used when
// none is asked for: lower is better and bigger.
struct CrfRange {
    int Default;
    int Lowest;
    int Highest;
};
CrfRange CrfRangeOf(Container container);

// The sound rate the container's codec is given for music at rate: the rate itself where
// the codec takes it (so nothing is resampled), else 48000 Hz.
int SoundRateFor(Container container, int rate);

struct FilmFormat {
    int Width = 0;  // even, as 4:2:0 halves both
    int Height = 0;
    int Fps = 0;
    int Crf = 0;
    int SoundRate = 0;  // of the stereo sound given to SendSound; 0 for a film without sound
};

class Encoder;

class Film {
public:
    // Opens the encoders and a temporary file in path's folder. Nothing, with the reason,
    // when a codec is missing or the file cannot be made.
    static std::unique_ptr<Film> Create(const std::string& path, Container container,
                                        const FilmFormat& format, std::string& reason);
    // Unless Finish succeeded: stops the encoder and removes the temporary file.
    ~Film();
    Film(const Film&) = delete;
    Film& operator=(const Film&) = delete;

    // Room for the next picture, Width x Height x 4 bytes; waits while the encoder still
    // holds every picture it was given. nullptr once encoding has failed. Several rooms may
    // be taken before they are sent.
    uint8_t* NextPicture();
    // Gives the picture written into that room to the encoder: pictures are encoded in the
    // order they are sent, from any thread.
    void SendPicture(uint8_t* room);
    // Interleaved stereo frames at SoundRate, to follow the pictures sent so far.
    void SendSound(const float* frames, size_t count);
    // Empty while all goes well, else why the encoding failed ("No space left on device").
    std::string Failure() const;
    // Ends the streams, writes the file's index, syncs it and gives it path as its name,
    // replacing a file there only when replace is set. False with the reason (the
    // temporary file is removed then).
    bool Finish(bool replace, std::string& reason);

    // The temporary file's path, while the film is being written.
    const std::string& TemporaryPath() const { return temporary_; }

private:
    Film() = default;
    struct Item {
        int Picture = -1;          // the slot of a picture, or -1 for sound
        std::vector<float> Sound;  // stereo frames
        bool End = false;          // nothing follows
    };
    // Encodes what comes through the queue until its end: the pictures on one thread, the
    // sound on another.
    void EncodeLoop(std::deque<Item>& queue, const char* name);
    // Takes the encoder's first failure as the film's.
    void NoteFailure();
    void StopEncoder();

    std::string path_;
    std::string temporary_;
    bool finished_ = false;
    std::unique_ptr<Encoder> encoder_;
    size_t pictureBytes_ = 0;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<uint8_t>> slots_;
    std::vector<bool> slotBusy_;
    std::deque<Item> queue_;       // pictures
    std::deque<Item> soundQueue_;  // sound
    std::string failure_;
    std::thread thread_;
    std::thread soundThread_;
};

}  // namespace video
