// Every stream format decodes to the signal it was made from, with its true length,
// and a seek lands on the very sample asked for: what comes after a seek to the middle
// is what a read from the start gives there.
#include "platform/bass/decoders.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/bass/bass.h"
#include "support/fixtures.h"
#include "tests/support/tempdir.h"

namespace {

constexpr double Seconds = 2.0;
constexpr double Frequency = 440.0;

struct FormatCase {
    const char* name;                  // the file's name; its extension picks the writer
    std::vector<std::string> encoder;  // ffmpeg's options; none: written by libsndfile
    fixtures::Depth depth;
    int rate;          // what the decoder gives
    double tolerance;  // largest difference from the signal, lossy codecs' included
    bool exactLength;  // to the frame
    // How far the sound may lie from the signal, and a seek from where it was asked
    // for, in frames: 0 where the container counts samples; containers that count
    // milliseconds (Matroska, ASF) place the sound only that finely, and WMA keeps its
    // codec's delay.
    int slack = 0;
    double lengthSlack = 0.03;  // seconds, for a length that is not exact
};

// The largest difference between the sound from frame `at` on and the reference from
// `at + lag` on, over count frames of the left channel.
double WorstDifference(const std::vector<float>& sound, size_t at,
                       const std::function<double(int64_t)>& reference, int64_t lag, size_t count) {
    double worst = 0;
    for (size_t i = 0; i < count && 2 * (at + i) < sound.size(); ++i) {
        const int64_t frame = static_cast<int64_t>(at + i) + lag;
        worst = std::max(worst, std::abs(sound[2 * (at + i)] - reference(frame)));
    }
    return worst;
}

// The lag within slack at which the sound best matches the reference.
int64_t BestLag(const std::vector<float>& sound, size_t at,
                const std::function<double(int64_t)>& reference, int slack) {
    int64_t best = 0;
    double bestError = 1e9;
    for (int64_t lag = -slack; lag <= slack; ++lag) {
        const double error = WorstDifference(sound, at, reference, lag, 2000);
        if (error < bestError) bestError = error, best = lag;
    }
    return best;
}

std::unique_ptr<bass::Decoder> Open(const std::string& path, std::string& reason) {
    int error = 0;
    std::unique_ptr<bass::Source> source =
        bass::Source::OpenFile(path.c_str(), 0, 0, error, reason);
    if (!source) return nullptr;
    const bass::Sniffed sniffed = bass::SniffAudio(*source);
    return bass::OpenStreamDecoder(sniffed, std::move(source), true, reason);
}

// Every frame the decoder gives from where it is, as interleaved floats.
std::vector<float> ReadAll(bass::Decoder& decoder, size_t limit = SIZE_MAX) {
    const size_t channels = static_cast<size_t>(decoder.Channels());
    std::vector<float> all;
    std::vector<float> block(4096 * channels);
    while (all.size() / channels < limit) {
        const bass::ReadResult read = decoder.Read(block.data(), 4096);
        if (read.frames == 0 && read.status != bass::ReadStatus::Ok) break;
        all.insert(all.end(), block.begin(), block.begin() + read.frames * channels);
    }
    all.resize(std::min(all.size(), limit * channels));
    return all;
}

class Decoding : public ::testing::TestWithParam<FormatCase> {
protected:
    std::string Make() {
        const FormatCase& format = GetParam();
        const std::string path = dir.File(format.name);
        const bool made =
            format.encoder.empty()
                ? fixtures::WriteToneAtDepth(path, Seconds, Frequency, format.depth)
                : fixtures::WriteEncodedTone(path, Seconds, Frequency, format.encoder);
        EXPECT_TRUE(made) << path;
        return path;
    }
    TempDir dir;
};

TEST_P(Decoding, GivesItsSignalAtItsTrueLength) {
    const FormatCase& format = GetParam();
    std::string reason;
    std::unique_ptr<bass::Decoder> decoder = Open(Make(), reason);
    ASSERT_TRUE(decoder) << reason;
    EXPECT_EQ(decoder->Rate(), format.rate);
    ASSERT_EQ(decoder->Channels(), 2);
    const double frames = Seconds * format.rate;
    if (format.exactLength) {
        EXPECT_EQ(decoder->Length(), static_cast<uint64_t>(frames));
        EXPECT_TRUE(decoder->LengthIsExact());
    } else {
        EXPECT_NEAR(static_cast<double>(decoder->Length()), frames,
                    format.lengthSlack * format.rate);
    }
    const std::vector<float> all = ReadAll(*decoder);
    if (format.exactLength) {
        EXPECT_EQ(all.size() / 2, decoder->Length()) << "a read runs to the length";
    } else {
        EXPECT_LE(all.size() / 2, decoder->Length()) << "a read runs no further than the length";
    }
    // Past the codecs' first and last moments, sample for sample (so in time too).
    auto signal = [&](int64_t frame) {
        return 0.5 * std::sin(2 * std::numbers::pi * Frequency * static_cast<double>(frame) /
                              format.rate);
    };
    const size_t skip = static_cast<size_t>(0.05 * format.rate);
    const int64_t lag = BestLag(all, skip, signal, format.slack);
    EXPECT_LE(std::abs(lag), format.slack) << "the sound is late or early by " << lag << " frames";
    const double worst = WorstDifference(all, skip, signal, lag,
                                         all.size() / 2 - 2 * std::min(skip, all.size() / 4));
    EXPECT_LT(worst, format.tolerance);
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        ASSERT_NEAR(all[i], all[i + 1], format.tolerance)
            << "both channels carry it, frame " << i / 2;
    }
}

TEST_P(Decoding, ASeekToTheMiddleLandsOnTheSample) {
    const FormatCase& format = GetParam();
    std::string reason;
    std::unique_ptr<bass::Decoder> decoder = Open(Make(), reason);
    ASSERT_TRUE(decoder) << reason;
    const std::vector<float> all = ReadAll(*decoder);
    for (uint64_t target : {decoder->Length() / 2 + 7, decoder->Length() / 3, uint64_t{0}}) {
        ASSERT_TRUE(decoder->Seek(target)) << target;
        const std::vector<float> after = ReadAll(*decoder, 4096);
        ASSERT_EQ(after.size(), 2 * 4096u) << target;
        auto linear = [&](int64_t frame) {
            const int64_t at = static_cast<int64_t>(target) + frame;
            return at >= 0 && 2 * at < static_cast<int64_t>(all.size()) ? all[2 * at] : 0.0;
        };
        const int64_t lag = BestLag(after, 0, linear, format.slack);
        EXPECT_LE(std::abs(lag), format.slack) << "after a seek to " << target;
        const bool exact = format.slack == 0 || target == 0;
        EXPECT_LT(WorstDifference(after, 0, linear, exact ? 0 : lag, 4096), 1e-3)
            << "after a seek to " << target;
    }
}

// Lossless formats give the signal to within their quantisation; lossy ones to within
// what the codec takes away from a half-scale sine.
INSTANTIATE_TEST_SUITE_P(
    EveryStreamFormat, Decoding,
    ::testing::Values(
        FormatCase{"pcm16.flac", {}, fixtures::Depth::Pcm16, 44100, 1e-4, true},
        FormatCase{"pcm24.flac", {}, fixtures::Depth::Pcm24, 44100, 1e-6, true},
        FormatCase{"float.wav", {}, fixtures::Depth::Float32, 44100, 1e-7, true},
        FormatCase{"pcm16.aiff", {}, fixtures::Depth::Pcm16, 44100, 1e-4, true},
        FormatCase{"tone.opus", {}, fixtures::Depth::Pcm16, 48000, 0.05, true},
        FormatCase{
            "aac.m4a", {"-c:a", "aac", "-b:a", "192k"}, fixtures::Depth::Pcm16, 44100, 0.05, true},
        FormatCase{"alac.m4a", {"-c:a", "alac"}, fixtures::Depth::Pcm16, 44100, 1e-4, true},
        FormatCase{"tone.wv", {"-c:a", "wavpack"}, fixtures::Depth::Pcm16, 44100, 1e-4, true},
        FormatCase{"flac.oga", {"-c:a", "flac"}, fixtures::Depth::Pcm16, 44100, 1e-4, true},
        FormatCase{"flac.mka", {"-c:a", "flac"}, fixtures::Depth::Pcm16, 44100, 1e-4, false, 23},
        FormatCase{"tone.wma",
                   {"-c:a", "wmav2", "-b:a", "192k"},
                   fixtures::Depth::Pcm16,
                   44100,
                   0.1,
                   false,
                   2100,
                   0.1}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == '.') c = '_';
        }
        return name;
    });

TEST(DecoderChoice, BytesNoDecoderTakesAreNoAudio) {
    TempDir dir;
    std::string reason;
    EXPECT_FALSE(Open(dir.Write("words.flac", "This is not a FLAC file at all.\n"), reason));
    EXPECT_EQ(reason, bass::NotAudio);
}

TEST(DecoderChoice, AnMp4WithoutItsIndexIsRefusedAndSaysWhy) {
    TempDir dir;
    const std::string whole = dir.File("whole.m4a");
    ASSERT_TRUE(fixtures::WriteEncodedTone(whole, 2.0, 440.0, {"-c:a", "aac"}));
    // ffmpeg writes the index at the end: half the file has the sound but not the index.
    const std::string cut = dir.File("cut.m4a");
    ASSERT_TRUE(fixtures::WriteTruncatedCopy(whole, cut, 10000));
    std::string reason;
    EXPECT_FALSE(Open(cut, reason));
    EXPECT_NE(reason.find("MP4"), std::string::npos) << reason;
}

// True when a library whose file name starts with `name` is mapped into this process.
bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0)
            return true;
    }
    return false;
}

// FFmpeg's libraries cost every start tens of milliseconds: they are opened by the first
// file that needs them, never by the formats the other decoders read. In a child process,
// so that no other test has opened them before.
TEST(DecoderChoice, FfmpegIsOpenedOnlyByAFormatThatNeedsIt) {
    TempDir dir;
    std::vector<std::string> others;
    for (const char* name : {"tone.wav", "tone.flac", "tone.ogg", "tone.opus", "tone.mp3"}) {
        others.push_back(dir.File(name));
        ASSERT_TRUE(fixtures::WriteTone(others.back(), 0.5, 440.0, 0.5)) << name;
    }
    const std::string aac = dir.File("aac.m4a");
    ASSERT_TRUE(fixtures::WriteEncodedTone(aac, 0.5, 440.0, {"-c:a", "aac"}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The exit status says which step failed.
        std::string reason;
        if (Mapped("libavcodec")) _exit(10);
        for (const std::string& path : others) {
            if (!Open(path, reason)) _exit(11);
        }
        if (Mapped("libavcodec") || Mapped("libavformat")) _exit(12);
        if (!Open(aac, reason)) _exit(13);
        _exit(Mapped("libavcodec") && Mapped("libavformat") ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: mapped at the start, 11: a file did not open, 12: opened for the other "
           "formats, 13: the m4a did not open, 14: not opened for the m4a";
}

}  // namespace

namespace {

// An Ogg stream missing its last byte: its last page is damaged, the one before it whole.
class CutOgg : public ::testing::TestWithParam<const char*> {};

TEST_P(CutOgg, TakesItsLengthFromTheLastWholePageAndSeeks) {
    TempDir dir;
    const std::string whole = dir.File(std::string("whole.") + GetParam());
    ASSERT_TRUE(fixtures::WriteTone(whole, 3.0, 440.0, 0.5));
    const std::string cut = dir.File(std::string("cut.") + GetParam());
    ASSERT_TRUE(fixtures::WriteTruncatedCopy(whole, cut, std::filesystem::file_size(whole) - 1));
    std::string reason;
    std::unique_ptr<bass::Decoder> decoder = Open(cut, reason);
    ASSERT_TRUE(decoder) << reason;
    EXPECT_TRUE(decoder->LengthIsExact());
    EXPECT_GT(decoder->Length(), 0u);
    EXPECT_LE(decoder->Length(), static_cast<uint64_t>(3.0 * decoder->Rate()));
    const std::vector<float> all = ReadAll(*decoder);
    EXPECT_EQ(all.size() / 2, decoder->Length()) << "what the whole pages hold, to the frame";
    const uint64_t middle = decoder->Length() / 2;
    ASSERT_TRUE(decoder->Seek(middle));
    const std::vector<float> after = ReadAll(*decoder, 1024);
    ASSERT_EQ(after.size(), 2048u);
    for (size_t i = 0; i < after.size(); ++i) {
        ASSERT_NEAR(after[i], all[2 * middle + i], 1e-4) << "frame " << middle + i / 2;
    }
}

INSTANTIATE_TEST_SUITE_P(VorbisAndOpus, CutOgg, ::testing::Values("ogg", "opus"));

// Sets the granule position of the last page that `bytes` hold whole, with its checksum.
void SetLastWholeGranule(std::vector<uint8_t>& bytes, int64_t granule) {
    size_t last = SIZE_MAX;
    for (size_t at = 0; at + 27 <= bytes.size();) {
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size()) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        const size_t end = at + 27 + segments + body;
        if (end > bytes.size()) break;
        last = at;
        at = end;
    }
    ASSERT_NE(last, SIZE_MAX);
    for (int i = 0; i < 8; ++i) {
        bytes[last + 6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    }
    ogg_page page{};
    page.header = bytes.data() + last;
    page.header_len = 27 + bytes[last + 26];
    page.body = page.header + page.header_len;
    for (long i = 0; i < bytes[last + 26]; ++i) page.body_len += page.header[27 + i];
    ogg_page_checksum_set(&page);
}

// A cut stream whose last whole page claims more sound than any file of its size can hold
// (or more than a frame count can carry at its rate) has no length to go by.
TEST_P(CutOgg, RefusesALastPageClaimingMoreThanTheFileHolds) {
    TempDir dir;
    const std::string whole = dir.File(std::string("whole.") + GetParam());
    ASSERT_TRUE(fixtures::WriteTone(whole, 3.0, 440.0, 0.5));
    const size_t size = std::filesystem::file_size(whole) - 1;
    for (const int64_t granule : {int64_t{1} << 40, INT64_MAX / 48000 + 1, INT64_MAX - 1}) {
        std::ifstream in(whole, std::ios::binary);
        std::vector<uint8_t> bytes(size);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        SetLastWholeGranule(bytes, granule);
        const std::string cut =
            dir.Write(std::string("cut.") + GetParam(), std::string(bytes.begin(), bytes.end()));
        std::string reason;
        std::unique_ptr<bass::Decoder> decoder = Open(cut, reason);
        EXPECT_FALSE(decoder) << "granule " << granule << ": " << decoder->Length() << " frames";
    }
}

}  // namespace
