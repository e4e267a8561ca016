// Test music made during the test run: tones and beats written by libsndfile (WAVE,
// AIFF, Ogg Vorbis, MP3), and small tracker modules (MOD, XM, S3M) written byte by
// byte. The format always follows the file name's extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// ".wav" and ".aif"/".aiff" (16-bit PCM), ".ogg" (Vorbis), ".mp3" (MPEG layer III),
// ".flac" (16-bit), ".opus" (Ogg Opus, at 48000 Hz unless the rate divides it).
// False for any other extension or when the file cannot be written.
bool IsToneExtension(const std::string& path);

// A sine of freqHz at amplitude (1.0 = full scale) lasting seconds, the same in every
// channel.
bool WriteTone(const std::string& path, double seconds, double freqHz, double amplitude = 1.0,
               int rate = 44100, int channels = 2);

// The samples of a WAVE, AIFF or FLAC tone (FLAC has no floats).
enum class Depth { Pcm16, Pcm24, Float32 };
// A sine of freqHz at half scale in stereo, with samples of depth.
bool WriteToneAtDepth(const std::string& path, double seconds, double freqHz, Depth depth,
                      int rate = 44100);

// A half-scale stereo sine at 44100 Hz encoded by the ffmpeg program with the options
// given (e.g. {"-c:a", "aac"}) into path, whose extension names the container.
bool WriteEncodedTone(const std::string& path, double seconds, double freqHz,
                      const std::vector<std::string>& encoder);

// Runs a program (looked up on PATH) with the arguments, no shell between; true when it
// ran and ended with status 0.
bool RunProgram(std::vector<std::string> argv);

// Title and artist stored by libsndfile: RIFF INFO chunks in WAVE, NAME and AUTH
// chunks in AIFF, Vorbis comments in Ogg (the bytes as given, no conversion).
struct Tags {
    std::string Title;
    std::string Artist;
};

// A sine of freqHz at half scale, stereo at 44100 Hz, with the tags.
bool WriteTaggedTone(const std::string& path, double seconds, double freqHz, const Tags& tags);

// A kick-like thump (a 55 Hz sine falling silent within 0.15 s) beatsPerMinute times
// a minute, silence in between.
bool WriteBeat(const std::string& path, double seconds, double beatsPerMinute = 120.0,
               int rate = 44100, int channels = 2);

// ".mod" (4 channels, "M.K."), ".xm" or ".s3m": one generated kick sample and one
// 64-row pattern playing it on every fourth row at speed 6, tempo 125; the order
// list plays that pattern `orders` times, so the song lasts ModuleSeconds(orders).
bool IsModuleExtension(const std::string& path);
bool WriteModule(const std::string& path, int orders = 2);
double ModuleSeconds(int orders = 2);

// count bytes from a generator seeded with seed (the same bytes for the same seed).
bool WriteRandomBytes(const std::string& path, size_t count, uint32_t seed);

// The first `bytes` bytes of source copied to target (a cut-off file).
bool WriteTruncatedCopy(const std::string& source, const std::string& target, size_t bytes);

}  // namespace fixtures
