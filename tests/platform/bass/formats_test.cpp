// Every format opens through the right loader and reports its true length; bad input
// of every kind is refused or played, never a crash or a hang.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/bass/tags.h"
#include "tests/platform/bass/bass_test_support.h"

namespace {

// Drives the loaders on the no-sound output with good, misnamed, odd and damaged input. Most tests
// write a file into the temporary folder, offer its path to the stream loader, the module loader
// or both, and then check the returned handle, where 0 means refused. What opens is measured by
// its length and often played, with time moved on by BassNoSoundAdvance, so positions can be
// compared with worked-out values. The error code or reason is read right after the call it
// belongs to. WriteNoMusic supplies the unplayable paths for two tests, and PlayAWhileAndFree
// exercises whatever a damaged file still yields.
struct FormatCase {
    const char* name;
    bool isModule;
};

// Takes the fixture's setup from NoSound and adds the parameter, so each format runs as a test of
// its own and a failure in one does not hide the others.
class Formats : public NoSound, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, OpenThroughTheirOwnLoaderWithTheirTrueLength) {
    const FormatCase& format = GetParam();
    const std::string path = format.isModule ? Module(format.name) : Tone(format.name, 3.0);
    const double expected = format.isModule ? fixtures::ModuleSeconds() : 3.0;
    // Both loaders get the same path whatever the format, because the test needs the refusal of
    // the wrong one as much as the handle of the right one.
    DWORD stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    DWORD music = BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0);
    DWORD handle = format.isModule ? music : stream;
    ASSERT_NE(handle, 0u) << "error " << BASS_ErrorGetCode();
    EXPECT_EQ(format.isModule ? stream : music, 0u) << "the other loader must refuse it";
    // Lossy encoders may pad a little; everything else is exact to the frame.
    const bool lossy =
        std::string(format.name).ends_with(".mp3") || std::string(format.name).ends_with(".ogg");
    // A lossy file may be off by 0.03 s, which is 1323 frames at 44100 Hz. The other formats, Opus
    // and modules included, get no more than the FrameSeconds tolerance.
    EXPECT_NEAR(LengthSeconds(handle), expected, lossy ? 0.03 : FrameSeconds);
    // A frame here is two channels of 16-bit samples, 4 bytes, so a remainder would mean that the
    // length ends inside a frame.
    EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE) % 4, 0u) << "whole stereo frames";
    // A channel that has just been opened is at rest at byte 0. Opening it, even with the prescan,
    // must not leave it playing or moved on.
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, Formats,
    ::testing::Values(FormatCase{"tone.wav", false}, FormatCase{"tone.aif", false},
                      FormatCase{"tone.ogg", false}, FormatCase{"tone.mp3", false},
                      FormatCase{"tone.flac", false}, FormatCase{"tone.opus", false},
                      FormatCase{"beat.mod", true}, FormatCase{"beat.xm", true},
                      FormatCase{"beat.s3m", true}),
    [](const auto& info) {
        // The suffix after the dot becomes the test's name, so "tone.mp3" gives "mp3". GoogleTest
        // accepts only letters, digits and underscores there and wants names to be unique, so two
        // entries with the same extension would clash.
        std::string name = info.param.name;
        return name.substr(name.find('.') + 1);
    });

TEST_F(NoSound, TheBytesChooseTheLoaderNotTheName) {
    struct Case {
        const char* made;   // written as this
        const char* named;  // and then named so
        bool isModule;
    };
    // The pairs cross the border both ways: "e.xm" is a module under a stream's extension, and
    // "f.opus" is a stream under a module's. The others stay streams but carry another stream
    // format's extension.
    const Case cases[] = {
        {"a.mp3", "a.ogg", false},  {"b.mp3", "b.wav", false}, {"c.wav", "c.mp3", false},
        {"d.flac", "d.m4a", false}, {"e.xm", "e.mp3", true},   {"f.opus", "f.xm", false},
    };
    for (const Case& c : cases) {
        const std::string made = c.isModule ? Module(c.made) : Tone(c.made, 2.0);
        const std::string named = dir.File(c.named);
        // The file is written under its honest name first and renamed afterwards, so its content
        // fits the first name and just the extension misleads.
        ASSERT_EQ(std::rename(made.c_str(), named.c_str()), 0);
        DWORD stream = BASS_StreamCreateFile(0, named.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        DWORD music = BASS_MusicLoad(0, named.c_str(), 0, 0, 0x28400, 0);
        // Comparing the two truth values checks acceptance and refusal in one line: for "e.xm" the
        // stream handle must be 0 and the music handle must not.
        EXPECT_EQ(stream != 0, !c.isModule) << c.made << " named " << c.named;
        EXPECT_EQ(music != 0, c.isModule) << c.made << " named " << c.named;
        if (stream != 0) {
            // The single tolerance of 0.03 s covers the lossy sources too, so the exact WAVE case
            // is held less tightly here than in the format test.
            EXPECT_NEAR(LengthSeconds(stream), 2.0, 0.03) << c.made;
        }
        // One of the two handles is 0 when the expectations hold, so one of these calls gets a 0
        // in each pass. That is why their results are not checked.
        BASS_StreamFree(stream);
        BASS_MusicFree(music);
    }
}

TEST_F(NoSound, MonoAndOtherRatesCountBytesAtTheirOwnFormat) {
    struct Case {
        int rate;
        int channels;
    };
    // The cases vary rate and channel count together, so a length worked out with a fixed 44100 Hz
    // or a fixed 4 bytes per frame would fail in at least one of them.
    for (Case c : {Case{22050, 1}, Case{48000, 2}, Case{8000, 1}}) {
        std::string path =
            Tone("tone" + std::to_string(c.rate) + ".wav", 2.0, 440, c.rate, c.channels);
        DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        ASSERT_NE(handle, 0u);
        // Seconds times rate times 2 bytes per sample times channels: 22050 Hz mono gives 2 *
        // 22050 * 2 * 1 = 88200 bytes, and 48000 Hz stereo gives 384000.
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE),
                  static_cast<QWORD>(2 * c.rate * 2 * c.channels));
        EXPECT_DOUBLE_EQ(LengthSeconds(handle), 2.0);
        // One second of output plays one second of the channel, whatever its rate.
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        // The clock moves by output time. At 8000 Hz mono this second must use up 8000 frames of
        // the channel, whatever number of frames the output itself runs through.
        BassNoSoundAdvance(1.0);
        EXPECT_NEAR(Seconds(handle), 1.0, 0.001) << c.rate;
        EXPECT_TRUE(BASS_StreamFree(handle));
    }
}

TEST_F(NoSound, ChannelInfoTellsTheOwnRateAndKind) {
    // The files are written while this array is being initialised, so they exist before the loop
    // starts. The module has no rate of its own to state and is expected to report 44100 Hz
    // stereo.
    const struct {
        std::string Path;
        DWORD Rate;
        DWORD Channels;
        DWORD Type;
    } cases[] = {
        {Tone("mono.wav", 1.0, 440, 22050, 1), 22050, 1, BASS_CTYPE_STREAM},
        {Tone("stereo.ogg", 1.0, 440, 48000, 2), 48000, 2, BASS_CTYPE_STREAM},
        {Module("beat.xm"), 44100, 2, BASS_CTYPE_MUSIC_MOD},
    };
    for (const auto& c : cases) {
        const DWORD handle = Load(c.Path);
        ASSERT_NE(handle, 0u) << c.Path;
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(handle, &info)) << c.Path;
        EXPECT_EQ(info.freq, c.Rate) << c.Path;
        EXPECT_EQ(info.chans, c.Channels) << c.Path;
        EXPECT_EQ(info.ctype, c.Type) << c.Path;
        // The handle is still valid here, so the refusal can only come from the null pointer, and
        // the error must be the one for a bad parameter, not for a bad handle.
        EXPECT_FALSE(BASS_ChannelGetInfo(handle, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    // The sevens are markers: a failed call must leave the caller's struct as it was, and a 7
    // still in freq shows that it was not cleared or filled first.
    BASS_CHANNELINFO untouched{7, 7, 7, 7};
    EXPECT_FALSE(BASS_ChannelGetInfo(0, &untouched));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(untouched.freq, 7u);
}

TEST_F(NoSound, StreamFromMemoryAndFromAnOffsetWindow) {
    std::string path = Tone("tone.wav", 1.0);
    std::string bytes = dir.Read("tone.wav");
    // A first argument of 1 means that the second is a pointer to the bytes and not a path, so the
    // size has to be passed as well.
    DWORD fromMemory = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    ASSERT_NE(fromMemory, 0u);
    // The buffer is overwritten in place, at the same address and size, before the length is read
    // or a sound is played. A loader that still read from the caller's memory would now find
    // zeros.
    bytes.assign(bytes.size(), '\0');  // the library keeps its own copy
    EXPECT_NEAR(LengthSeconds(fromMemory), 1.0, FrameSeconds);
    ASSERT_TRUE(BASS_ChannelPlay(fromMemory, 0));
    BassNoSoundAdvance(0.5);
    EXPECT_NEAR(Seconds(fromMemory), 0.5, FrameSeconds);

    // The same file after 100 bytes of junk, read from offset 100.
    std::string padded = dir.File("padded.wav");
    // Both file streams are temporaries that are destroyed at the end of this statement. The copy
    // is therefore flushed and closed before the loader opens it below.
    std::ofstream(padded, std::ios::binary)
        << std::string(100, 'x') << std::ifstream(path, std::ios::binary).rdbuf();
    // The offset of 100 skips the junk, and a length of 0 takes in the rest of the file, as the
    // full second measured below shows.
    DWORD windowed = BASS_StreamCreateFile(0, padded.c_str(), 100, 0, 0);
    ASSERT_NE(windowed, 0u);
    EXPECT_NEAR(LengthSeconds(windowed), 1.0, FrameSeconds);
    // Without the offset the same file is refused: its first bytes are the junk, and the loader
    // must not search on for a header further in.
    EXPECT_EQ(BASS_StreamCreateFile(0, padded.c_str(), 0, 0, 0), 0u);
}

// A text file, an empty file, a folder and a FIFO, each named like music.
struct NoMusic {
    std::string text, empty, folder, fifo;
};
NoMusic WriteNoMusic(TempDir& dir) {
    // The text and the empty file are written here, whereas the folder and the FIFO are so far
    // just paths and come into being in the next two steps.
    NoMusic files{dir.Write("notes.mp3", "This is a text file, not music.\n"),
                  dir.Write("empty.xm", ""), dir.File("folder.wav"), dir.File("pipe.mp3")};
    std::filesystem::create_directory(files.folder);
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here. A
    // loader that opened it like a plain file would hang the test.
    EXPECT_EQ(mkfifo(files.fifo.c_str(), 0600), 0);
    return files;
}

TEST_F(NoSound, ThingsThatAreNoMusicAreRefusedByBothLoaders) {
    const auto [text, empty, folder, fifo] = WriteNoMusic(dir);
    // /dev/zero never reaches an end, so a loader that tried to read it whole would not return.
    // The last two entries are a path with nothing behind it and an empty path.
    for (const std::string& path : {text, empty, folder, fifo, std::string("/dev/zero"),
                                    dir.File("missing.ogg"), std::string("")}) {
        EXPECT_EQ(BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN), 0u) << path;
        // The kinds fail for different reasons, so the loop just asks that some error is set. The
        // exact codes for a missing file and for a text file are pinned below.
        EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
        EXPECT_EQ(BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0), 0u) << path;
        EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
    }
    EXPECT_EQ(BASS_StreamCreateFile(0, dir.File("missing.ogg").c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_StreamCreateFile(0, text.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_StreamCreateFile(0, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(1, "x", 0, 0, 0), 0u) << "memory of length 0";
}

TEST_F(NoSound, EachLoaderSaysWhyItRefusedAFile) {
    const auto [text, empty, folder, fifo] = WriteNoMusic(dir);
    std::string module = Module("tune.xm");
    std::string tone = Tone("tone.wav", 1.0);
    // The format chunk announces 16 bytes (\x10) but just the 7 of "garbage" follow, so the file
    // breaks off inside it.
    const char header[] = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0garbage";
    // The header holds zero bytes, so its length must be given: taken as a C string it would end
    // after "RIFF" and \x24. Subtracting 1 drops the literal's own terminator and leaves 27 bytes.
    std::string badWave = dir.Write("bad.wav", std::string(header, sizeof header - 1));
    struct Case {
        std::string path;
        // The reason expected from each loader, with nullptr where that loader must accept the
        // file.
        const char* stream;
        const char* module;
    };
    const Case cases[] = {
        {text, "not a recognised audio format", "not a recognised audio format"},
        {empty, "an empty file", "an empty file"},
        {folder, "a folder, not a file", "a folder, not a file"},
        {fifo, "not a regular file", "not a regular file"},
        {dir.File("missing.ogg"), "No such file or directory", "No such file or directory"},
        {"", "no file name", "no file name"},
        {module, "a module, not a stream", nullptr},
        {tone, nullptr, "a stream, not a module"},
    };
    for (const Case& c : cases) {
        DWORD stream = BASS_StreamCreateFile(0, c.path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        EXPECT_EQ(stream == 0, c.stream != nullptr) << c.path;
        // An accepted file must leave the reason empty. For the module row the stream loader has
        // just set a reason, so the successful BASS_MusicLoad that follows has to clear it.
        EXPECT_EQ(std::string(BassErrorReason()), c.stream ? c.stream : "") << c.path;
        DWORD music = BASS_MusicLoad(0, c.path.c_str(), 0, 0, 0x28400, 0);
        EXPECT_EQ(music == 0, c.module != nullptr) << c.path;
        EXPECT_EQ(std::string(BassErrorReason()), c.module ? c.module : "") << c.path;
    }
    // A WAVE whose header is broken is explained as a damaged WAVE file, by both loaders.
    EXPECT_EQ(BASS_StreamCreateFile(0, badWave.c_str(), 0, 0, 0), 0u);
    // Kept as a string of its own, because the next load sets the reason anew and the two are
    // compared at the end.
    const std::string streamReason = BassErrorReason();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text after the prefix may vary.
    EXPECT_EQ(streamReason.rfind("a damaged WAVE file", 0), 0u) << streamReason;
    EXPECT_EQ(BASS_MusicLoad(0, badWave.c_str(), 0, 0, 0x28400, 0), 0u);
    EXPECT_EQ(BassErrorReason(), streamReason);
}

// Whatever opens must also play and end without trouble.
void PlayAWhileAndFree(DWORD handle) {
    // The results of these calls are ignored on purpose: a damaged file may refuse any of them,
    // and the point is that each one returns.
    BASS_ChannelPlay(handle, 0);
    BassNoSoundAdvance(0.5);
    // A 2048-point transform yields 1024 magnitudes, so the buffer must hold at least that many
    // floats.
    float fft[1024];
    BASS_ChannelGetData(handle, fft, BASS_DATA_FFT2048);
    BASS_ChannelSetPosition(handle, BASS_ChannelGetLength(handle, BASS_POS_BYTE) / 2,
                            BASS_POS_BYTE);
    BassNoSoundAdvance(1.0);
    // The caller does not know which loader made the handle. The stream call is tried first, and
    // the module call runs only if that one fails; one of them has to succeed.
    EXPECT_TRUE(BASS_StreamFree(handle) || BASS_MusicFree(handle));
}

TEST_F(NoSound, DamagedFilesOpenWhatCanBeDecodedOrAreRefused) {
    std::string wholeMp3 = Tone("whole.mp3", 3.0);
    std::string wholeXm = Module("whole.xm");
    std::string wholeMod = Module("whole.mod");
    std::string wholeS3m = Module("whole.s3m");
    std::vector<std::string> damaged;
    for (size_t bytes : {10u, 500u, 5000u}) {
        for (const std::string& whole : {wholeMp3, wholeXm, wholeMod, wholeS3m}) {
            // The extension is repeated at the end, so cutting "whole.mp3" to 500 bytes gives
            // "whole.mp3.500.mp3". Names stay distinct by source and size and still look like the
            // format.
            std::string cut = whole + "." + std::to_string(bytes) + whole.substr(whole.rfind('.'));
            ASSERT_TRUE(fixtures::WriteTruncatedCopy(whole, cut, bytes));
            damaged.push_back(cut);
        }
    }
    // The seed goes up by one for each file, so the 39 random files differ from each other but are
    // the same in each run, and a failure can be repeated.
    uint32_t seed = 1;
    for (const char* ext : {"mp3", "mp2", "mp1", "ogg", "wav", "aif", "mo3", "xm", "mod", "s3m",
                            "it", "mtm", "umx"}) {
        for (size_t size : {1u, 100u, 70000u}) {
            std::string path = dir.File("random" + std::to_string(size) + "." + ext);
            ASSERT_TRUE(fixtures::WriteRandomBytes(path, size, seed++));
            damaged.push_back(path);
        }
    }
    for (const std::string& path : damaged) {
        SCOPED_TRACE(path);
        DWORD handle = Load(path);
        // A handle of 0 is a good outcome here. No list says which of the files must open, since
        // that depends on what the decoders can make of the bytes.
        if (handle != 0) PlayAWhileAndFree(handle);
    }
}

TEST_F(NoSound, AStreamCutShortWhilePlayingStallsThenEnds) {
    std::string path = Tone("long.wav", 10.0);
    DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(1.0);
    // Keep the header and about two seconds of sound.
    ASSERT_EQ(truncate(path.c_str(), 44 + 2 * 44100 * 4), 0);
    bool sawStall = false;
    DWORD state = BASS_ACTIVE_PLAYING;
    // The cap of 200 steps is 20 seconds of output, twice the uncut length, so a stream that never
    // ends fails the check below instead of looping for good.
    for (int step = 0; step < 200 && state != BASS_ACTIVE_STOPPED; ++step) {
        BassNoSoundAdvance(0.1);
        state = BASS_ChannelIsActive(handle);
        // The stall is passing and the loop runs on until the channel stops, so having seen it
        // once must be remembered.
        sawStall = sawStall || state == BASS_ACTIVE_STALLED;
    }
    EXPECT_TRUE(sawStall);
    EXPECT_EQ(state, BASS_ACTIVE_STOPPED);
    // About two seconds of sound are left in the file, so the final position must lie near 2.0:
    // below 3.0, and above 1.5 to show that the remaining sound was played.
    EXPECT_LT(Seconds(handle), 3.0) << "nothing was made up past the cut";
    EXPECT_GT(Seconds(handle), 1.5);
}

TEST_F(NoSound, AStreamWhoseFileIsRemovedPlaysOnToItsEnd) {
    std::string path = Tone("gone.mp3", 2.0);
    DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    // On POSIX systems a removed file keeps its data for as long as someone holds it open, so a
    // decoder that keeps its file open can read on, while one that reopens the path cannot.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // With the half second before, this makes 2.5 seconds for a 2-second tone, enough to run past
    // the end.
    BassNoSoundAdvance(2.0);
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
    EXPECT_NEAR(Seconds(handle), LengthSeconds(handle), FrameSeconds);
}

TEST_F(NoSound, TheDecodingLibrariesWriteNothingOfTheirOwnOnStandardError) {
    // Damage that libmpg123, libsndfile and FFmpeg each like to tell the terminal about.
    const std::string mp3 = dir.Read(std::filesystem::path(Tone("tone.mp3", 2.0)).filename());
    std::string frame = "TIT2";
    // The length of 11 takes in the literal's terminating zero. The size field 0x1388 claims 5000
    // bytes, while the whole frame, 4 + 11 + 82, is 97 bytes long.
    frame += std::string("\0\0\x13\x88\0\0\0abc", 11) + std::string(82, '\0');
    const std::string tooLongFrame =
        std::string("ID3\x03\0\0\0\0\0", 9) + static_cast<char>(frame.size()) + frame + mp3;
    const std::string m4a = dir.File("tone.m4a");
    ASSERT_TRUE(fixtures::WriteEncodedTone(m4a, 1.0, 440.0, {"-c:a", "aac"}));
    const std::string m4aBytes = dir.Read("tone.m4a");
    // The gap drops 400 bytes from the middle and puts 3 zeros there, the cut keeps the first
    // half, and the holes add 2000 bytes without removing any. Each file still begins with its
    // real header, so decoding gets under way before it meets the damage.
    const std::vector<std::string> damaged = {
        dir.Write("whoa.mp3", tooLongFrame),
        dir.Write("gap.mp3", mp3.substr(0, mp3.size() / 2) + std::string(3, '\0') +
                                 mp3.substr(mp3.size() / 2 + 400)),
        dir.Write("cut.m4a", m4aBytes.substr(0, m4aBytes.size() / 2)),
        dir.Write("holes.m4a", m4aBytes.substr(0, m4aBytes.size() / 3) + std::string(2000, '\xff') +
                                   m4aBytes.substr(m4aBytes.size() / 3)),
        dir.Write("bad.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0garbage", 27)),
    };
    // Capturing starts once the files are made, so what their encoding may print does not count
    // against the library.
    testing::internal::CaptureStderr();  // fd 2, where the libraries write
    for (const std::string& path : damaged) {
        // Reading tags is a second way into the decoding libraries, so it has to stay as quiet as
        // loading and playing.
        bass::ReadTrackTags(path);
        DWORD handle = Load(path);
        if (handle != 0) PlayAWhileAndFree(handle);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
