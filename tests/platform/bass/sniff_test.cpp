// The bytes alone choose the decoder: every format we play is recognised by its own
// signature or by frames chained one to the next, and bytes of anything else (a
// program, a picture, text, noise, a lone frame header) are no audio at all.
#include "platform/bass/sniff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>

#include "support/fixtures.h"
#include "tests/support/tempdir.h"

namespace {

using bass::AudioFormat;
using Bytes = std::string;

// A path that cannot be opened gives an empty string and no error, so the format test checks for
// empty bytes before it sniffs them.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The seed alone decides the bytes, and the standard fixes mt19937's output, so a failing noise
// case comes back the same on the next run.
Bytes Random(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The source is handed a pointer and a length, so zero bytes inside the string count. The caller's
// string outlives the source, which ends with this call.
bass::Sniffed Sniff(const Bytes& bytes) {
    std::unique_ptr<bass::Source> source = bass::Source::FromMemory(bytes.data(), bytes.size());
    return bass::SniffAudio(*source);
}

// An MPEG-1 layer III frame at 128 kbit/s and 44100 Hz: 417 bytes, header first.
Bytes MpegFrame() {
    // The length follows from the header: 144 * 128000 / 44100 = 417.96, cut to 417 because the
    // padding bit is clear. Change the rate bits and the next frame is expected elsewhere.
    Bytes frame(417, '\0');
    // The third byte holds bit rate index 9 (128 kbit/s) in its high half, then rate index 0
    // (44100 Hz) and no padding.
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x00';
    return frame;
}

Bytes Repeat(const Bytes& bytes, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out += bytes;
    return out;
}

// An ID3v2.3 tag of body bytes of padding.
Bytes Id3v2Tag(size_t body) {
    // The zero bytes for revision and flags are added one by one, since a plain literal would end
    // at the first of them.
    Bytes tag = "ID3\x03";
    tag += '\0';
    tag += '\0';
    // The size is stored in four bytes of 7 bits, highest first, and leaves out the 10-byte
    // header. A body of 1000 gives 0, 0, 7, 104, as 7 * 128 + 104 = 1000.
    for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((body >> shift) & 0x7F);
    return tag + Bytes(body, '\0');
}

// The encoded files of every format, made once for the whole suite.
class Sniffing : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because encoding this many files for each test
    // would be slow. A failed encoder is reported and the remaining files are still made.
    static void SetUpTestSuite() {
        Dir = new TempDir();
        auto tone = [](const std::string& name) {
            const std::string path = Dir->File(name);
            EXPECT_TRUE(fixtures::WriteTone(path, 0.5, 440.0)) << name;
            Files[name] = ReadFile(path);
        };
        for (const char* name :
             {"tone.wav", "tone.aif", "tone.ogg", "tone.mp3", "tone.flac", "tone.opus"}) {
            tone(name);
        }
        auto encoded = [](const std::string& name, const std::vector<std::string>& encoder) {
            const std::string path = Dir->File(name);
            EXPECT_TRUE(fixtures::WriteEncodedTone(path, 0.5, 440.0, encoder)) << name;
            Files[name] = ReadFile(path);
        };
        encoded("aac.m4a", {"-c:a", "aac"});
        encoded("alac.m4a", {"-c:a", "alac"});
        encoded("tone.mka", {"-c:a", "flac"});
        encoded("tone.webm", {"-c:a", "libopus"});
        encoded("tone.wma", {"-c:a", "wmav2"});
        encoded("tone.wv", {"-c:a", "wavpack"});
        // The container is named outright here to get bare ADTS frames, as opposed to the same
        // codec inside MP4 above.
        encoded("tone.aac", {"-c:a", "aac", "-f", "adts"});
        // FLAC inside Ogg pages, which must be told apart from the native tone.flac.
        encoded("flac.oga", {"-c:a", "flac"});
        for (const char* name : {"beat.xm", "beat.mod", "beat.s3m"}) {
            const std::string path = Dir->File(name);
            EXPECT_TRUE(fixtures::WriteModule(path)) << name;
            Files[name] = ReadFile(path);
        }
    }
    static void TearDownTestSuite() {
        // The tests read from Files, so the directory is needed just while the files are made.
        delete Dir;
        Dir = nullptr;
        Files.clear();
    }

    // Static because googletest builds a new fixture object for each test, while these must last
    // for the whole suite.
    static inline TempDir* Dir = nullptr;
    static inline std::map<std::string, Bytes> Files;
};

TEST_F(Sniffing, EveryFormatWePlayIsRecognisedByItsOwnBytes) {
    // The container decides, not the codec: AAC and ALAC in MP4 share one answer, as do .mka and
    // .webm. Ogg is the exception, where Vorbis, Opus and FLAC each have their own.
    const std::pair<const char*, AudioFormat> cases[] = {
        {"tone.wav", AudioFormat::Wave},      {"tone.aif", AudioFormat::Aiff},
        {"tone.ogg", AudioFormat::OggVorbis}, {"tone.opus", AudioFormat::OggOpus},
        {"flac.oga", AudioFormat::OggFlac},   {"tone.flac", AudioFormat::Flac},
        {"tone.mp3", AudioFormat::Mpeg},      {"aac.m4a", AudioFormat::Mp4},
        {"alac.m4a", AudioFormat::Mp4},       {"tone.mka", AudioFormat::Matroska},
        {"tone.webm", AudioFormat::Matroska}, {"tone.wma", AudioFormat::Asf},
        {"tone.wv", AudioFormat::WavPack},    {"tone.aac", AudioFormat::Adts},
        {"beat.xm", AudioFormat::Module},     {"beat.mod", AudioFormat::Module},
        {"beat.s3m", AudioFormat::Module},
    };
    for (const auto& [name, format] : cases) {
        // Indexing the map with an unknown name inserts an empty string, so a misspelt name or a
        // failed encode stops here and is not reported as a wrong format.
        ASSERT_FALSE(Files[name].empty()) << name;
        // The name is not passed on, so the extension cannot help the sniffer.
        const bass::Sniffed sniffed = Sniff(Files[name]);
        EXPECT_EQ(sniffed.Format, format)
            << name << " was taken for " << bass::FormatName(sniffed.Format);
        EXPECT_EQ(sniffed.Offset, 0u) << name;
    }
}

TEST_F(Sniffing, TagsAndPaddingInFrontAreSkippedToTheAudio) {
    // 1010 bytes long: the 10-byte header and 1000 of padding. The offsets below build on that,
    // 2020 after two tags and 4010 after a tag and 3000 zeros.
    const Bytes tag = Id3v2Tag(1000);
    const Bytes mp3 = Files["tone.mp3"];
    struct Case {
        const char* what;
        Bytes bytes;
        AudioFormat format;
        uint64_t offset;
    };
    const Case cases[] = {
        {"an ID3v2 tag before MPEG frames", tag + mp3, AudioFormat::Mpeg, tag.size()},
        {"two ID3v2 tags", tag + tag + mp3, AudioFormat::Mpeg, 2 * tag.size()},
        {"padding the tag does not count", tag + Bytes(3000, '\0') + mp3, AudioFormat::Mpeg,
         tag.size() + 3000},
        {"an ID3v2 tag before FLAC", tag + Files["tone.flac"], AudioFormat::Flac, tag.size()},
        {"frames after junk", Random(700, 5) + mp3, AudioFormat::Mpeg, 700},
    };
    for (const Case& c : cases) {
        // The offset is checked along with the format, since a decoder started inside the tag or
        // the junk would be given bytes that are not audio.
        const bass::Sniffed sniffed = Sniff(c.bytes);
        EXPECT_EQ(sniffed.Format, c.format) << c.what;
        EXPECT_EQ(sniffed.Offset, c.offset) << c.what;
    }
}

TEST_F(Sniffing, BytesOfAnythingElseAreNoAudio) {
    // The length is given because the literal holds zeros; without it the string would stop after
    // the eighth byte.
    const Bytes png = Bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + Random(20000, 7);
    // Six bytes end in the middle of the box type: four of size, then "ft".
    const Bytes cutM4a = Files["aac.m4a"].substr(0, 6);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Several rows sit just below the limit. Three chained frames are one short of four, and a
    // lone frame that fills the file is one short of the two that would do.
    std::vector<Case> cases = {
        {"this test program", ReadFile("/proc/self/exe")},
        {"a picture", png},
        {"text", Bytes(2000, 'a') + "\nSome words of a text file.\n"},
        {"a frame header followed by noise", MpegFrame().substr(0, 4) + Random(40000, 3)},
        {"three frames and then noise", Repeat(MpegFrame(), 3) + Random(40000, 4)},
        {"a lone frame filling the file", MpegFrame()},
        {"an ID3v2 tag and nothing else", Id3v2Tag(500)},
        {"an ID3v2 tag before noise", Id3v2Tag(500) + Random(30000, 9)},
        {"the first bytes of an MP4 header", cutM4a},
        {"an Ogg page of an unknown codec", Bytes("OggS\0\x02", 6) + Bytes(20, '\0') + "\x01" +
                                                Bytes(1, '\x1e') + "\x80theora" + Bytes(40, '\0')},
        {"RIFF that is no WAVE", Bytes("RIFF\x10\0\0\0AVI LIST", 16) + Random(1000, 2)},
        {"nothing", ""},
        {"one byte", "\xFF"},
    };
    // Thirty buffers of 31000 to 118000 bytes, long enough for chance sync patterns to turn up in
    // the noise.
    for (uint32_t seed = 10; seed < 40; ++seed) {
        cases.push_back({"noise", Random(1000 + 3000 * seed, seed)});
    }
    for (const Case& c : cases) {
        const bass::Sniffed sniffed = Sniff(c.bytes);
        EXPECT_EQ(sniffed.Format, AudioFormat::Unknown)
            << c.what << " was taken for " << bass::FormatName(sniffed.Format);
    }
}

TEST(MpegFrames, AChainIsFourFramesOrTwoThatFillTheFile) {
    const Bytes frame = MpegFrame();
    struct Case {
        const char* what;
        Bytes bytes;
        bool atEnd;
        int64_t found;
    };
    // The flag says whether the buffer ends where the file does. Two frames (834 bytes) are enough
    // then, also with a 128-byte ID3v1 tag behind them, but not while more bytes may follow. The
    // result is the first frame's offset, or -1.
    const Case cases[] = {
        {"four frames", Repeat(frame, 4) + Random(100, 1), false, 0},
        {"two frames, the whole file", Repeat(frame, 2), true, 0},
        {"two frames and an ID3v1 tag", Repeat(frame, 2) + "TAG" + Bytes(125, ' '), true, 0},
        {"two frames of more to come", Repeat(frame, 2), false, -1},
        {"three frames, then other bytes", Repeat(frame, 3) + Bytes(500, 'x'), true, -1},
        {"after 100 bytes of zeros", Bytes(100, '\0') + Repeat(frame, 5), false, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bass::FindMpegFrames(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                       c.bytes.size(), c.atEnd),
                  c.found)
            << c.what;
    }
    // A frame of another layer, rate or version breaks the chain.
    Bytes mixed = Repeat(frame, 2);
    Bytes otherRate = frame;
    otherRate[2] = '\x94';  // 48000 Hz
    // Five frames in a row, but the odd one in the middle leaves two on either side, and neither
    // pair reaches four. With the flag false the last pair cannot count as filling the file.
    mixed += otherRate + Repeat(frame, 2);
    EXPECT_EQ(
        bass::FindMpegFrames(reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size(), false),
        -1);
}

TEST(Signatures, EachCheckWantsItsWholeSignature) {
    // The pointer is good just as long as the string it came from. A temporary passed straight
    // into a check lives until that statement ends.
    auto bytes = [](const Bytes& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
    const Bytes wave = Bytes("RIFF\x24\0\0\0WAVEfmt ", 16);
    EXPECT_TRUE(bass::IsWave(bytes(wave), wave.size()));
    // The form type fills bytes 8 to 11, so 11 bytes lack its last letter.
    EXPECT_FALSE(bass::IsWave(bytes(wave), 11)) << "cut before its form type";
    // The literal is split because a hex escape takes every hex digit after it: "\x20AIFC" would
    // swallow the A.
    const Bytes aifc = Bytes(
        "FORM\0\0\0\x20"
        "AIFC",
        12);
    EXPECT_TRUE(bass::IsAiff(bytes(aifc), aifc.size()));
    const Bytes flac = Bytes("fLaC\0\0\0\x22", 8);
    EXPECT_TRUE(bass::IsFlac(bytes(flac), flac.size()));
    // Block type 4 stands where type 0, STREAMINFO, has to be.
    const Bytes flacNoInfo = Bytes("fLaC\x04\0\0\x22", 8);
    EXPECT_FALSE(bass::IsFlac(bytes(flacNoInfo), flacNoInfo.size())) << "STREAMINFO comes first";
    const Bytes mp4 = Bytes(
        "\0\0\0\x18"
        "ftypM4A \0\0\0\0",
        16);
    // The box claims 24 bytes and 16 are given, so a box that runs past the buffer is still
    // accepted.
    EXPECT_TRUE(bass::IsMp4(bytes(mp4), mp4.size()));
    EXPECT_FALSE(bass::IsMp4(bytes(mp4), 9)) << "cut inside its brand";
    const Bytes mp4Huge = Bytes(
        "\x7f\0\0\x18"
        "ftypM4A \0\0\0\0",
        16);
    EXPECT_FALSE(bass::IsMp4(bytes(mp4Huge), mp4Huge.size())) << "an ftyp box of 2 GB";
    // The EBML magic is the same as in the WebM bytes below; the document type at the end makes
    // the difference.
    const Bytes ebmlOther = Bytes(
        "\x1A\x45\xDF\xA3\x9F\x42\x82\x84"
        "abcd",
        12);
    EXPECT_FALSE(bass::IsMatroska(bytes(ebmlOther), ebmlOther.size())) << "EBML of another kind";
    const Bytes webm = Bytes(
        "\x1A\x45\xDF\xA3\x9F\x42\x82\x84"
        "webm",
        12);
    EXPECT_TRUE(bass::IsMatroska(bytes(webm), webm.size()));
    const Bytes ape = Bytes("MAC \x96\x0f", 6);  // version 3990
    EXPECT_TRUE(bass::IsApe(bytes(ape), ape.size()));
    const Bytes apeOld = Bytes("MAC \xe8\x03", 6);  // version 1000
    EXPECT_FALSE(bass::IsApe(bytes(apeOld), apeOld.size()));
    // The result counts the header too: 300 + 10.
    EXPECT_EQ(bass::Id3v2TagSize(bytes(Id3v2Tag(300)), 310), 310u);
    // Byte 8 has its top bit set, which a 7-bit size byte cannot have.
    const Bytes badSize = Bytes("ID3\x03\0\0\0\0\x81\0", 10);
    EXPECT_EQ(bass::Id3v2TagSize(bytes(badSize), badSize.size()), 0u) << "not 7-bit bytes";
}

}  // namespace
