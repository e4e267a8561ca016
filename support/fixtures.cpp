/*
 * Generates test music in two ways, the file name's extension choosing the format in both. Tone
 * and beat writers hand a function of time to WriteSignal, which samples it block by block and
 * streams it through libsndfile; WriteEncodedTone sends such a WAVE on through ffmpeg. Module
 * writers build the whole file in a Bytes buffer around the same KickSample, and WriteFile stores
 * it in one go. Unusable arguments and failed writes come back as false.
 */
#include "support/fixtures.h"

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <vector>

#include "utils/filename.h"
#include "utils/text.h"

namespace fixtures {
namespace {

// Lower-cased so that song.WAV and song.wav pick the same format.
std::string Extension(const std::string& path) { return AsciiLower(ExtensionOf(path)); }

// 0 doubles as "not a tone format": IsToneExtension tests for it, and WriteSignal refuses it
// before a file is created.
int SndfileFormat(const std::string& ext) {
    if (ext == "wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    if (ext == "ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    if (ext == "mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (ext == "opus") return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    return 0;
}

// The format with its sample encoding replaced by depth's, where the container has one.
int WithDepth(int format, Depth depth) {
    const int type = format & SF_FORMAT_TYPEMASK;
    // The compressed formats keep the one encoding SndfileFormat gave them, whatever depth says.
    // An unknown format has type 0 and passes through here as 0.
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_AIFF && type != SF_FORMAT_FLAC) return format;
    switch (depth) {
        case Depth::Pcm16:
            return type | SF_FORMAT_PCM_16;
        case Depth::Pcm24:
            return type | SF_FORMAT_PCM_24;
        case Depth::Float32:
            // FLAC stores integers only; 0 makes WriteSignal return false without touching the
            // disk.
            return type == SF_FORMAT_FLAC ? 0 : type | SF_FORMAT_FLOAT;
    }
    return format;
}

// Writes frames of one mono signal, copied into every channel, with the tags given
// (they must be set before the first frame: an Ogg file's comments come first).
bool WriteSignal(const std::string& path, double seconds, int rate, int channels,
                 const std::function<double(double)>& signal, const Tags& tags = {},
                 Depth depth = Depth::Pcm16) {
    const int format = WithDepth(SndfileFormat(Extension(path)), depth);
    if (format == 0 || seconds <= 0 || rate <= 0 || channels < 1) return false;
    // Opus codes at 48 kHz (or a whole fraction of it) and nothing else.
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS && 48000 % rate != 0) rate = 48000;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // libsndfile checks the rate, channels and format together here and gives null for a
    // combination it cannot write.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    if (!tags.Title.empty()) sf_set_string(file, SF_STR_TITLE, tags.Title.c_str());
    if (!tags.Artist.empty()) sf_set_string(file, SF_STR_ARTIST, tags.Artist.c_str());
    // Uses the rate as adjusted above, so an Opus file asked for at 44100 Hz still has the right
    // length and pitch: 3 s become 144000 frames at 48 kHz.
    const sf_count_t frames = static_cast<sf_count_t>(std::llround(seconds * rate));
    std::vector<float> block(4096 * static_cast<size_t>(channels));
    bool ok = true;
    for (sf_count_t done = 0; done < frames && ok;) {
        // The last block is usually shorter: 132300 frames (3 s at 44100 Hz) make 32 blocks of
        // 4096 and one of 1228.
        const sf_count_t count = std::min<sf_count_t>(4096, frames - done);
        for (sf_count_t i = 0; i < count; ++i) {
            // Time is worked out from the absolute frame number, not added up, so the wave runs on
            // across block borders without a jump or a growing rounding error.
            const float value = static_cast<float>(signal(static_cast<double>(done + i) / rate));
            for (int c = 0; c < channels; ++c) block[i * channels + c] = value;
        }
        ok = sf_writef_float(file, block.data(), count) == count;
        done += count;
    }
    // sf_close stands first so that the file is closed even after a failed write; closing can fail
    // too, as it writes out what is left.
    return sf_close(file) == 0 && ok;
}

// A kick: a 55 Hz sine whose pitch drops a little and whose level dies out fast.
double Kick(double t) {
    // By 0.15 s the level is down to exp(-3.75), about 2 %, so the cut to silence is small.
    if (t < 0 || t > 0.15) return 0.0;
    // The phase is the integral of the frequency 55 + 40 * exp(-30 t), which glides from 95 Hz
    // down towards 55. Putting the changing frequency straight into sin(2 pi f t) would bend the
    // pitch wrongly.
    const double phase = 2 * std::numbers::pi * (55.0 * t + 40.0 * (1 - std::exp(-t * 30)) / 30);
    return std::sin(phase) * std::exp(-t * 25);
}

// ---- Modules, written byte by byte.

constexpr int Rows = 64;
// The XM and S3M headers store Speed and Tempo; MakeMod writes neither and relies on a MOD player
// starting at 6 and 125. Other values here would make ModuleSeconds wrong for MOD files unless the
// pattern set them by effect.
constexpr int Speed = 6;
constexpr int Tempo = 125;
constexpr int KickEvery = 4;
constexpr int SampleRate = 8363;    // the rate C-4 (C-2 in MOD) plays a sample at
constexpr int SampleFrames = 2000;  // about 0.24 s

// Signed 8-bit mono, the form MOD stores directly; MakeXm and MakeS3m convert it as they write.
// The factor 120 keeps every value within int8_t, as Kick stays between -1 and 1.
std::vector<int8_t> KickSample() {
    std::vector<int8_t> sample(SampleFrames);
    for (int i = 0; i < SampleFrames; ++i) {
        sample[i] =
            static_cast<int8_t>(std::lround(Kick(static_cast<double>(i) / SampleRate) * 120));
    }
    return sample;
}

// A growing file image. Values are appended in the byte order the method names, and U8 keeps just
// the low 8 bits; data is public so that the makers can read offsets and join buffers.
class Bytes {
public:
    void U8(int v) { data.push_back(static_cast<uint8_t>(v)); }
    void U16LE(int v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U16BE(int v) {
        U8((v >> 8) & 0xFF);
        U8(v & 0xFF);
    }
    void U32LE(uint32_t v) {
        U16LE(v & 0xFFFF);
        U16LE(v >> 16);
    }
    // Fills a field of exactly width bytes: shorter text is padded with zeros, longer text is cut.
    // Text that fills the field, such as "M.K." in 4, gets no terminator.
    void Text(const char* text, size_t width) {
        size_t n = std::strlen(text);
        for (size_t i = 0; i < width; ++i) U8(i < n ? text[i] : 0);
    }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    // Grows to an absolute size, never shrinks: a buffer already that long is left alone.
    void PadTo(size_t size) {
        if (data.size() < size) Zeros(size - data.size());
    }
    // Overwrites two bytes already written, for pointers whose target is known only later; at + 1
    // must lie inside data.
    void SetU16LE(size_t at, int v) {
        data[at] = static_cast<uint8_t>(v & 0xFF);
        data[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    std::vector<uint8_t> data;
};

// The layout is fixed: title, 31 sample headers, order list, pattern, sample data. It has no
// offsets, so a field of the wrong width would shift everything after it.
std::vector<uint8_t> MakeMod(int orders) {
    Bytes b;
    b.Text("veltra beat", 20);
    std::vector<int8_t> sample = KickSample();
    for (int s = 0; s < 31; ++s) {
        b.Text(s == 0 ? "kick" : "", 22);
        b.U16BE(s == 0 ? SampleFrames / 2 : 0);  // length in words
        b.U8(0);                                 // finetune
        b.U8(s == 0 ? 64 : 0);                   // volume
        b.U16BE(0);                              // loop start
        b.U16BE(1);                              // loop length 1: no loop
    }
    b.U8(orders);
    b.U8(127);
    // The table has 128 entries whatever the song length. Readers take the number of stored
    // patterns from its highest entry, so all zeros means that exactly one pattern follows.
    for (int i = 0; i < 128; ++i) b.U8(0);  // every order plays pattern 0
    b.Text("M.K.", 4);
    const int period = 428;  // C-2, the sample's own rate
    for (int row = 0; row < Rows; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            const bool kick = channel == 0 && row % KickEvery == 0;
            // A cell is four bytes. 428 is 0x1AC, so a kick is 01 AC 10 00: the period in the low
            // 12 bits of the first two bytes, sample 1, no effect.
            b.U8(kick ? (period >> 8) : 0);  // sample 1: high nibble 0
            b.U8(kick ? (period & 0xFF) : 0);
            b.U8(kick ? 0x10 : 0);  // low nibble of the sample number
            b.U8(0);
        }
    }
    for (int8_t v : sample) b.U8(static_cast<uint8_t>(v));
    return b.data;
}

std::vector<uint8_t> MakeXm(int orders) {
    Bytes b;
    b.Text("Extended Module: ", 17);
    b.Text("veltra beat", 20);
    b.U8(0x1A);
    b.Text("veltra fixtures", 20);
    b.U16LE(0x0104);
    // 4 bytes for this field, 16 for the eight 16-bit values after it and 256 for the order table
    // make 276; readers find the pattern by it.
    b.U32LE(276);     // header size, counted from this field
    b.U16LE(orders);  // song length
    b.U16LE(0);       // restart position
    b.U16LE(4);       // channels
    b.U16LE(1);       // patterns
    b.U16LE(1);       // instruments
    b.U16LE(1);       // linear frequency table
    b.U16LE(Speed);
    b.U16LE(Tempo);
    b.Zeros(256);  // orders: pattern 0 throughout
    // Pattern 0, packed: 0x80 alone is an empty cell; 0x83 a note and an instrument.
    Bytes cells;
    // Packed into a buffer of its own because its size must stand in the pattern header before it:
    // 16 kicks of 3 bytes and 240 empty cells of 1 make 288.
    for (int row = 0; row < Rows; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            if (channel == 0 && row % KickEvery == 0) {
                cells.U8(0x83);
                cells.U8(49);  // C-4
                cells.U8(1);
            } else {
                cells.U8(0x80);
            }
        }
    }
    // The pattern header's own length: 4 + 1 + 2 + 2 bytes.
    b.U32LE(9);
    b.U8(0);
    b.U16LE(Rows);
    b.U16LE(static_cast<int>(cells.data.size()));
    b.data.insert(b.data.end(), cells.data.begin(), cells.data.end());
    // Instrument 1 with one sample and no envelopes.
    const size_t instrument = b.data.size();
    b.U32LE(263);
    b.Text("kick", 22);
    b.U8(0);
    b.U16LE(1);   // samples
    b.U32LE(40);  // sample header size
    // The zeros fill the rest of the 263-byte header: every note maps to the first sample, and the
    // envelopes stay off.
    b.PadTo(instrument + 263);
    std::vector<int8_t> sample = KickSample();
    b.U32LE(SampleFrames);
    b.U32LE(0);
    b.U32LE(0);
    b.U8(64);   // volume
    b.U8(0);    // finetune
    b.U8(0);    // no loop, 8-bit
    b.U8(128);  // panning
    b.U8(0);    // relative note
    b.U8(0);
    b.Text("kick", 22);
    int8_t previous = 0;  // sample data is stored as differences
    for (int8_t v : sample) {
        // The difference wraps to 8 bits and the reader's sum wraps back: from 100 to -100 is
        // stored as 56, and 100 + 56 = 156 reads as -100.
        b.U8(static_cast<uint8_t>(v - previous));
        previous = v;
    }
    return b.data;
}

// S3M points to its parts in units of 16 bytes. Pointers are written as 0 first and filled in once
// the part's place is known, and each part is padded to start on a multiple of 16; without that
// the division would lose the remainder.
std::vector<uint8_t> MakeS3m(int orders) {
    Bytes b;
    b.Text("veltra beat", 28);
    b.U8(0x1A);
    b.U8(16);  // type: ScreamTracker 3 module
    b.U16LE(0);
    // At least one 255 must end the list: 2 orders give 4 entries (0, 0, 255, 255), 3 orders also
    // 4 (0, 0, 0, 255).
    const int orderCount = orders + 1 + (orders + 1) % 2;  // even, ending in 255
    b.U16LE(orderCount);
    b.U16LE(1);       // instruments
    b.U16LE(1);       // patterns
    b.U16LE(0);       // flags
    b.U16LE(0x1320);  // made with ScreamTracker 3.20
    b.U16LE(2);       // samples are unsigned
    b.Text("SCRM", 4);
    b.U8(64);  // global volume
    b.U8(Speed);
    b.U8(Tempo);
    b.U8(0xB0);  // stereo, master volume 48
    b.U8(0);
    b.U8(0);  // no panning table
    b.Zeros(8);
    b.U16LE(0);
    b.U8(0);  // channel 1: left 1
    b.U8(8);  // channel 2: right 1
    for (int c = 2; c < 32; ++c) b.U8(255);
    for (int i = 0; i < orderCount; ++i) b.U8(i < orders ? 0 : 255);
    const size_t instrumentPointer = b.data.size();
    b.U16LE(0);
    const size_t patternPointer = b.data.size();
    b.U16LE(0);
    // Rounds up to the next multiple of 16: with 2 orders the header ends at 104, so the
    // instrument starts at 112 and its pointer is 7.
    b.PadTo((b.data.size() + 15) / 16 * 16);

    const size_t instrument = b.data.size();
    b.SetU16LE(instrumentPointer, static_cast<int>(instrument / 16));
    b.U8(1);  // a sample
    b.Text("kick.smp", 12);
    // The place of the 3-byte sample pointer, filled in at the end, as the sample data comes last.
    const size_t memseg = b.data.size();
    b.Zeros(3);
    b.U32LE(SampleFrames);
    b.U32LE(0);
    b.U32LE(0);
    b.U8(64);
    b.U8(0);
    b.U8(0);
    b.U8(0);  // no loop, mono, 8-bit
    b.U32LE(SampleRate);
    b.Zeros(12);
    b.Text("kick", 28);
    b.Text("SCRS", 4);
    b.PadTo((b.data.size() + 15) / 16 * 16);

    const size_t pattern = b.data.size();
    b.SetU16LE(patternPointer, static_cast<int>(pattern / 16));
    Bytes rows;
    for (int row = 0; row < Rows; ++row) {
        if (row % KickEvery == 0) {
            rows.U8(0x20);  // channel 0: note and instrument follow
            rows.U8(0x40);  // C-4
            rows.U8(1);
        }
        rows.U8(0);  // end of row
    }
    // The length counts its own two bytes: 16 kick rows of 4 bytes and 48 empty rows of 1 make
    // 112, stored as 114.
    b.U16LE(static_cast<int>(rows.data.size()) + 2);
    b.data.insert(b.data.end(), rows.data.begin(), rows.data.end());
    b.PadTo((b.data.size() + 15) / 16 * 16);

    const size_t samples = b.data.size() / 16;
    // This pointer has 24 bits in an unusual order: the highest byte first, then the low 16 bits
    // little-endian.
    b.data[memseg] = static_cast<uint8_t>(samples >> 16);
    b.SetU16LE(memseg + 1, static_cast<int>(samples & 0xFFFF));
    // Shifts signed to unsigned samples, as the header announces: silence is 128.
    for (int8_t v : KickSample()) b.U8(static_cast<uint8_t>(v + 128));
    return b.data;
}

// A failed open needs no test of its own: the stream stays failed through write and flush.
// Flushing before the return brings out errors that the destructor would swallow.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

// Looks at the name only; whether the installed libsndfile can write the format shows when a file
// is opened.
bool IsToneExtension(const std::string& path) { return SndfileFormat(Extension(path)) != 0; }

bool WriteTone(const std::string& path, double seconds, double freqHz, double amplitude, int rate,
               int channels) {
    return WriteSignal(path, seconds, rate, channels, [=](double t) {
        return amplitude * std::sin(2 * std::numbers::pi * freqHz * t);
    });
}

bool WriteToneAtDepth(const std::string& path, double seconds, double freqHz, Depth depth,
                      int rate) {
    return WriteSignal(
        path, seconds, rate, 2,
        [=](double t) { return 0.5 * std::sin(2 * std::numbers::pi * freqHz * t); }, {}, depth);
}

// Taken by value because execvp wants writable strings. argv points into words, so words must not
// change once argv is filled.
bool RunProgram(std::vector<std::string> words) {
    if (words.empty()) return false;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        // _exit, not exit: the child is a copy of the test program and must not run its exit
        // handlers or flush its copied output buffers. 127 is not 0, so a program that could not
        // be started counts as failed.
        _exit(127);
    }
    int status = 0;
    // Without a child (fork gave -1) nothing is waited for. A program ended by a signal is a
    // failure too, as WIFEXITED is then false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool WriteEncodedTone(const std::string& path, double seconds, double freqHz,
                      const std::vector<std::string>& encoder) {
    // The name must end in .wav, since WriteSignal goes by the extension. It is built from path,
    // so tones with different targets do not share a source file.
    const std::string wave = path + ".source.wav";
    if (!WriteToneAtDepth(wave, seconds, freqHz, Depth::Pcm16)) return false;
    // -nostdin keeps ffmpeg from reading the test's input, and -y overwrites path without asking.
    // The encoder options must stand between the input and path to apply to the output.
    std::vector<std::string> words = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wave};
    words.insert(words.end(), encoder.begin(), encoder.end());
    words.push_back(path);
    const bool ran = RunProgram(words);
    std::remove(wave.c_str());
    return ran;
}

bool WriteTaggedTone(const std::string& path, double seconds, double freqHz, const Tags& tags) {
    return WriteSignal(
        path, seconds, 44100, 2,
        [=](double t) { return 0.5 * std::sin(2 * std::numbers::pi * freqHz * t); }, tags);
}

bool WriteBeat(const std::string& path, double seconds, double beatsPerMinute, int rate,
               int channels) {
    if (beatsPerMinute <= 0) return false;
    // fmod starts Kick anew each period: 120 beats a minute give 0.5 s. Above 400 the period is
    // under 0.15 s and each kick cuts off the one before.
    const double period = 60.0 / beatsPerMinute;
    return WriteSignal(path, seconds, rate, channels,
                       [=](double t) { return 0.9 * Kick(std::fmod(t, period)); });
}

bool IsModuleExtension(const std::string& path) {
    const std::string ext = Extension(path);
    return ext == "mod" || ext == "xm" || ext == "s3m";
}

bool WriteModule(const std::string& path, int orders) {
    // Keeps the count within every format's limits: MOD has a table of 128 entries, and S3M adds
    // up to two end markers.
    if (orders < 1 || orders > 100) return false;
    const std::string ext = Extension(path);
    if (ext == "mod") return WriteFile(path, MakeMod(orders));
    if (ext == "xm") return WriteFile(path, MakeXm(orders));
    if (ext == "s3m") return WriteFile(path, MakeS3m(orders));
    return false;
}

// For 2 orders: 2 * 64 rows * 6 ticks * 2.5 / 125 = 15.36 s.
double ModuleSeconds(int orders) {
    // A tick lasts 2.5 / tempo seconds; a row is Speed ticks.
    return orders * Rows * Speed * 2.5 / Tempo;
}

bool WriteRandomBytes(const std::string& path, size_t count, uint32_t seed) {
    // The standard fixes the sequence of mt19937, so a seed gives the same bytes with any standard
    // library.
    std::mt19937 generator(seed);
    std::vector<uint8_t> data(count);
    for (auto& byte : data) byte = static_cast<uint8_t>(generator() & 0xFF);
    return WriteFile(path, data);
}

bool WriteTruncatedCopy(const std::string& source, const std::string& target, size_t bytes) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // The smaller of the two sizes, so a count beyond the end copies the whole source and adds no
    // zeros.
    data.resize(std::min(bytes, data.size()));
    return WriteFile(target, data);
}

}  // namespace fixtures
