// Films: each container with its codecs, read back with libavformat; pictures the right
// way up; FLAC sound sample-exact; nothing under the film's name until it is complete.
#include "platform/video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Both sides are even because a film refuses an odd width or height, as RefusesWhatItCannotWrite
// shows with 63 and 47.
constexpr int Width = 64;
constexpr int Height = 48;
// At 10 pictures a second one picture lasts 0.1 s, which is 4410 sound frames at 44100 Hz and 4800
// at 48000 Hz.
constexpr int Fps = 10;

// What a film holds, decoded again.
struct ReadBack {
    // Stays false when the file cannot be opened; all other members then keep their defaults.
    bool Opened = false;
    AVCodecID PictureCodec = AV_CODEC_ID_NONE;
    AVCodecID SoundCodec = AV_CODEC_ID_NONE;
    int PictureWidth = 0;
    int PictureHeight = 0;
    int SoundRate = 0;
    std::vector<std::vector<uint8_t>> Pictures;  // RGB, top row first
    std::vector<float> Sound;                    // interleaved stereo
    // Interleaved like Sound and filled alongside it, but left empty when the decoder gives
    // floats.
    std::vector<int16_t> Sound16;                // the same, where the codec gave 16 bits
};

// Appends one decoded frame to back as left, right, left, right, whatever layout the decoder used.
// It reads two channels without looking at the frame's channel count, so the sound must be stereo.
void TakeSound(const AVFrame* frame, ReadBack& back) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int c = 0; c < 2; ++c) {
            const bool planar = av_sample_fmt_is_planar(format);
            // A planar format keeps each channel in a plane of its own, while a packed one has
            // both channels alternating in plane 0.
            const uint8_t* base = planar ? frame->extended_data[c] : frame->extended_data[0];
            // For the right channel of sample 3 this is 3 in a planar frame and 2 * 3 + 1 = 7 in a
            // packed one.
            const int index = planar ? i : 2 * i + c;
            switch (format) {
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P: {
                    const int16_t value = reinterpret_cast<const int16_t*>(base)[index];
                    back.Sound16.push_back(value);
                    // The divisor is a power of two, so the float holds the 16-bit value exactly:
                    // 16384 becomes 0.5 and -32768 becomes -1.
                    back.Sound.push_back(value / 32768.0f);
                    break;
                }
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    back.Sound.push_back(reinterpret_cast<const float*>(base)[index]);
                    break;
                default:
                    // The rest of the frame is dropped after the failure, since its bytes cannot
                    // be read without knowing their type.
                    ADD_FAILURE() << "unexpected sample format " << format;
                    return;
            }
        }
    }
}

// Decodes the whole file into memory. Each stream gets its own decoder, every packet goes to the
// decoder of its stream, and whatever frames come out are sorted by drain into pictures or sound.
ReadBack Read(const std::string& path) {
    ReadBack back;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return back;
    avformat_find_stream_info(input, nullptr);
    back.Opened = true;
    // Indexed by stream number, so that a packet's stream_index finds its decoder directly.
    std::vector<AVCodecContext*> decoders(input->nb_streams, nullptr);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            back.PictureCodec = parameters->codec_id;
            back.PictureWidth = parameters->width;
            back.PictureHeight = parameters->height;
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            back.SoundCodec = parameters->codec_id;
            back.SoundRate = parameters->sample_rate;
        }
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], parameters);
        avcodec_open2(decoders[i], codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes out all the frames the decoder has ready. One packet may give no frame or several, so
    // the loop runs until the decoder asks for more input or reports its end. All calls share the
    // one frame, which avcodec_receive_frame clears before refilling.
    auto drain = [&](AVCodecContext* decoder) {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            if (decoder->codec_type == AVMEDIA_TYPE_AUDIO) {
                TakeSound(frame, back);
                continue;
            }
            // Three bytes a pixel with no padding between rows: 64 x 48 x 3 = 9216 bytes. The
            // tests compute their pixel offsets from this.
            std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
            // Source and target have the same size, so only the pixel format changes and no row or
            // column is moved.
            SwsContext* toRgb = sws_getContext(frame->width, frame->height,
                                               static_cast<AVPixelFormat>(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_RGB24,
                                               SWS_BICUBIC, nullptr, nullptr, nullptr);
            // The film says which YUV it holds.
            const int space =
                frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
            // The source range is full only when the frame is marked JPEG, otherwise limited; the
            // target RGB is full range. Brightness 0 and 1 << 16 for contrast and saturation,
            // which is 1.0 in 16.16 fixed point, leave the levels alone. With the wrong matrix or
            // range the colours would shift, and the tests compare green to within 6.
            sws_setColorspaceDetails(toRgb, sws_getCoefficients(space),
                                     frame->color_range == AVCOL_RANGE_JPEG,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {frame->width * 3};
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(toRgb);
            back.Pictures.push_back(std::move(rgb));
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        AVCodecContext* decoder = decoders[packet->stream_index];
        avcodec_send_packet(decoder, packet);
        // The decoder keeps its own reference to the data, so the packet can be released here,
        // before av_read_frame fills it again.
        av_packet_unref(packet);
        drain(decoder);
    }
    for (AVCodecContext* decoder : decoders) {
        // A null packet tells the decoder that the stream has ended. Decoders may hold pictures
        // back to put them in display order, and without this the last ones would be missing from
        // the counts the tests check.
        avcodec_send_packet(decoder, nullptr);
        drain(decoder);
        avcodec_free_context(&decoder);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&input);
    return back;
}

// RGBA rows bottom first, as OpenGL reads them: the lower half blue, the upper red, and
// a grey level that tells the pictures apart.
std::vector<uint8_t> TestPicture(int number) {
    std::vector<uint8_t> rgba(static_cast<size_t>(Width) * Height * 4);
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(row) * Width + x) * 4];
            // Row 0 is the bottom one, so rows 0 to 23 are the lower half of the picture as seen.
            const bool lower = row < Height / 2;
            p[0] = lower ? 0 : 220;
            // Picture 3 gets 60 and picture 5 gets 100. From number 13 on the value wraps (260
            // becomes 4), so the level tells only the first 13 pictures apart.
            p[1] = static_cast<uint8_t>(20 * number);
            p[2] = lower ? 220 : 0;
            p[3] = 255;
        }
    }
    return rgba;
}

// A stereo sine, the right channel at half the left's level.
std::vector<float> TestSound(int rate, double seconds) {
    std::vector<float> frames;
    const int count = static_cast<int>(rate * seconds);
    for (int i = 0; i < count; ++i) {
        const float left = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / rate));
        frames.push_back(left);
        frames.push_back(left / 2);
    }
    return frames;
}

// The fixture shares its name with the class under test, which is why that one is always written
// video::Film here. GoogleTest builds a new fixture for each test, so no test sees another's
// Folder.
class Film : public ::testing::Test {
protected:
    // A film of count pictures and count / Fps seconds of sound; the film is finished
    // when finish is set, else dropped.
    bool Write(const std::string& path, int count, bool finish = true, bool replace = false,
               std::string* failure = nullptr) {
        video::Container container{};
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros can be used only in
        // functions that return void.
        EXPECT_TRUE(video::ContainerOf(path, container)) << path;
        video::FilmFormat format;
        format.Width = Width;
        format.Height = Height;
        format.Fps = Fps;
        format.Crf = video::CrfRangeOf(container).Default;
        // The asked 44100 Hz becomes 48000 for WebM, so the sound below is made at
        // format.SoundRate and not at a fixed rate.
        format.SoundRate = video::SoundRateFor(container, 44100);
        std::string reason;
        auto film = video::Film::Create(path, container, format, reason);
        if (!film) {
            if (failure) *failure = reason;
            return false;
        }
        // Exactly one picture's length of sound, sent again with each picture, so that sound and
        // pictures end together.
        const std::vector<float> sound = TestSound(format.SoundRate, 1.0 / Fps);
        for (int i = 0; i < count; ++i) {
            uint8_t* picture = film->NextPicture();
            // Without a room there is nowhere to put the picture. The loop stops early and Finish
            // decides the result.
            if (!picture) break;
            const std::vector<uint8_t> rgba = TestPicture(i);
            std::copy(rgba.begin(), rgba.end(), picture);
            film->SendPicture(picture);
            // The count is in stereo frames, not floats: at 44100 Hz the vector holds 8820 floats,
            // which are 4410 frames.
            film->SendSound(sound.data(), sound.size() / 2);
        }
        // Leaving here destroys the film without a call to Finish, which is the case
        // ADroppedFilmLeavesNoFileBehind checks.
        if (!finish) return true;
        const bool finished = film->Finish(replace, reason);
        if (failure) *failure = reason;
        return finished;
    }
    std::string PathOf(const std::string& name) const { return Folder.File(name); }

    TempDir Folder;
};

}  // namespace

// Letter case does not matter, and only the last extension of the last path component counts: a
// dot in a folder's name gives nothing, and neither does .mp4 followed by .part.
TEST(Container, ComesFromTheFileNamesExtension) {
    const struct {
        const char* Path;
        bool Known;
        video::Container Kind;
    } cases[] = {
        {"film.mp4", true, video::Container::Mp4},
        {"/x/Film.MKV", true, video::Container::Mkv},
        {"a.b/clip.webm", true, video::Container::Webm},
        {"film.avi", false, {}},
        {"film", false, {}},
        {"odd.mp4/film", false, {}},
        {"film.mp4.part", false, {}},
    };
    for (const auto& c : cases) {
        video::Container kind{};
        EXPECT_EQ(video::ContainerOf(c.Path, kind), c.Known) << c.Path;
        // For an unknown extension only the return value is checked; what kind then holds is left
        // open.
        if (c.Known) {
            EXPECT_EQ(kind, c.Kind) << c.Path;
        }
    }
}

// Ties the three functions together, so a container added to one of them but not to the others
// fails here. ExtensionOf gives the extension without its dot, hence the dots added below.
TEST(Containers, EachIsChosenByItsOwnExtensionAndNamedInTheList) {
    const std::vector<video::Container> all = video::Containers();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(video::ExtensionList(), ".mp4, .mkv or .webm");
    for (const video::Container container : all) {
        const std::string extension = video::ExtensionOf(container);
        video::Container kind{};
        ASSERT_TRUE(video::ContainerOf("film." + extension, kind)) << extension;
        EXPECT_EQ(kind, container) << extension;
        EXPECT_NE(video::ExtensionList().find("." + extension), std::string::npos) << extension;
    }
}

// AAC has a fixed set of rates that includes 22050 and 44100 but not 37800, which therefore goes
// to 48000. FLAC in Matroska takes all the rates tried here, and Opus in WebM gets 48000 whatever
// the music has.
TEST(Container, KeepsTheMusicsRateWhereTheSoundCodecTakesIt) {
    const struct {
        video::Container Kind;
        int Rate;
        int Expected;
    } cases[] = {
        {video::Container::Mp4, 44100, 44100},  {video::Container::Mp4, 22050, 22050},
        {video::Container::Mp4, 37800, 48000},  {video::Container::Mkv, 37800, 37800},
        {video::Container::Mkv, 96000, 96000},  {video::Container::Webm, 48000, 48000},
        {video::Container::Webm, 44100, 48000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(video::SoundRateFor(c.Kind, c.Rate), c.Expected) << c.Rate;
}

TEST_F(Film, EachContainerHoldsItsTwoCodecs) {
    const struct {
        const char* Name;
        AVCodecID Picture;
        AVCodecID Sound;
        int Rate;
    } cases[] = {
        {"film.mp4", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100},
        {"film.mkv", AV_CODEC_ID_H264, AV_CODEC_ID_FLAC, 44100},
        {"film.webm", AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS, 48000},
    };
    for (const auto& c : cases) {
        std::string failure;
        // Twelve pictures at 10 a second make the 1.2 s that the sound is measured against below.
        ASSERT_TRUE(Write(PathOf(c.Name), 12, true, false, &failure)) << c.Name << ": " << failure;
        const ReadBack back = Read(PathOf(c.Name));
        ASSERT_TRUE(back.Opened) << c.Name;
        EXPECT_EQ(back.PictureCodec, c.Picture) << c.Name;
        EXPECT_EQ(back.SoundCodec, c.Sound) << c.Name;
        EXPECT_EQ(back.PictureWidth, Width) << c.Name;
        EXPECT_EQ(back.PictureHeight, Height) << c.Name;
        EXPECT_EQ(back.SoundRate, c.Rate) << c.Name;
        EXPECT_EQ(back.Pictures.size(), 12u) << c.Name;
        // 1.2 s of sound, give or take a codec's frame of padding.
        EXPECT_NEAR(back.Sound.size() / 2.0 / c.Rate, 1.2, 0.05) << c.Name;
    }
    // Nothing but the three films: no temporary file is left.
    EXPECT_EQ(EntriesOf(Folder.Path),
              (std::vector<std::string>{"film.mkv", "film.mp4", "film.webm"}));
}

// The pictures go in bottom row first and come back top row first, so a missing flip would swap
// red and blue.
TEST_F(Film, PicturesAreTheRightWayUpInTheirOrder) {
    ASSERT_TRUE(Write(PathOf("film.mkv"), 5));
    const ReadBack back = Read(PathOf("film.mkv"));
    ASSERT_EQ(back.Pictures.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t>& rgb = back.Pictures[static_cast<size_t>(i)];
        // Row 4 in the middle column, at byte (4 * 64 + 32) * 3 = 864. Its counterpart is row 43,
        // the fifth from the bottom. Both lie well away from the border between the colours at row
        // 24, where lossy coding mixes them.
        const uint8_t* top = &rgb[(4 * Width + Width / 2) * 3];
        const uint8_t* bottom = &rgb[((Height - 5) * Width + Width / 2) * 3];
        EXPECT_GT(top[0], 180) << "the upper half is red, picture " << i;
        EXPECT_LT(top[2], 40) << i;
        EXPECT_GT(bottom[2], 180) << "the lower half is blue, picture " << i;
        // Neighbouring pictures differ by 20 in green. A tolerance of 6 allows for coding loss and
        // still cannot take one picture for the next.
        EXPECT_NEAR(top[1], 20 * i, 6) << "picture " << i << " in its place";
    }
}

// Uses video::Film directly, because Write never holds more than one room at a time. No sound is
// sent.
TEST_F(Film, RoomsTakenTogetherAreEncodedInTheOrderTheyAreSent) {
    video::FilmFormat format;
    format.Width = Width;
    format.Height = Height;
    format.Fps = Fps;
    format.Crf = 0;
    std::string reason;
    auto film = video::Film::Create(PathOf("film.mkv"), video::Container::Mkv, format, reason);
    ASSERT_TRUE(film) << reason;
    // Rooms in pairs, the second one of each pair filled and sent first.
    for (int pair = 0; pair < 3; ++pair) {
        uint8_t* first = film->NextPicture();
        uint8_t* second = film->NextPicture();
        // The second room is asked for while the first is still held, so the film must have at
        // least two and must not hand out the same one twice.
        ASSERT_TRUE(first && second && first != second);
        const std::vector<uint8_t> earlier = TestPicture(2 * pair);
        const std::vector<uint8_t> later = TestPicture(2 * pair + 1);
        // The earlier picture goes into the room taken second. For pair 1, picture 2 is in second
        // and picture 3 in first, so encoding in the order of taking would give 3 before 2.
        std::copy(earlier.begin(), earlier.end(), second);
        std::copy(later.begin(), later.end(), first);
        film->SendPicture(second);
        film->SendPicture(first);
    }
    ASSERT_TRUE(film->Finish(false, reason)) << reason;
    const ReadBack back = Read(PathOf("film.mkv"));
    ASSERT_EQ(back.Pictures.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(back.Pictures[static_cast<size_t>(i)][(4 * Width + Width / 2) * 3 + 1], 20 * i,
                    6)
            << "picture " << i;
}

TEST_F(Film, FlacSoundIsTheSixteenBitSoundSampleForSample) {
    ASSERT_TRUE(Write(PathOf("film.mkv"), 10));
    const ReadBack back = Read(PathOf("film.mkv"));
    const std::vector<float> sent = TestSound(44100, 1.0 / Fps);
    // Ten pieces of 8820 values make 88200. The count must match exactly, as FLAC adds no padding.
    ASSERT_EQ(back.Sound16.size(), 10 * sent.size());
    for (size_t i = 0; i < back.Sound16.size(); ++i) {
        // Each picture brought the same piece of sound, so the index wraps around at its end.
        const float x = sent[i % sent.size()];
        const auto expected =
            static_cast<int16_t>(std::clamp(std::lrintf(x * 32768.0f), -32768L, 32767L));
        ASSERT_EQ(back.Sound16[i], expected) << "sample " << i;
    }
}

TEST_F(Film, AFileOfThatNameIsKeptUnlessReplacing) {
    const std::string path = Folder.Write("film.mp4", "old");
    std::string failure;
    // Create is not told about replace, and the second Write below succeeds over the same file, so
    // the refusal here comes from Finish, after the whole film has been encoded.
    EXPECT_FALSE(Write(path, 3, true, false, &failure));
    EXPECT_NE(failure.find("exists"), std::string::npos) << failure;
    EXPECT_EQ(Folder.Read("film.mp4"), "old");
    // The refused film's own temporary file must be gone too, not just the old file kept.
    EXPECT_EQ(EntriesOf(Folder.Path), std::vector<std::string>{"film.mp4"});

    EXPECT_TRUE(Write(path, 3, true, true, &failure)) << failure;
    EXPECT_EQ(Read(path).Pictures.size(), 3u);
    EXPECT_EQ(EntriesOf(Folder.Path), std::vector<std::string>{"film.mp4"});
}

TEST_F(Film, ADroppedFilmLeavesNoFileBehind) {
    // Write returns true here because the film was dropped on purpose; the empty folder is the
    // real check.
    ASSERT_TRUE(Write(PathOf("film.webm"), 4, false));
    EXPECT_TRUE(EntriesOf(Folder.Path).empty());
}

TEST_F(Film, AFailedWriteIsReportedAndLeavesNoFile) {
    // A file size limit makes the writes fail as a full disk does, without a disk.
    struct sigaction ignore {
    }, old{};
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // EFBIG instead, whose text is the "too large" looked for below.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without special rights.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string failure;
    const bool written = Write(PathOf("film.mkv"), 60, true, false, &failure);
    // The limit and the signal belong to the whole process, so both are restored before any check
    // can write output. The limit goes first, so that it is never in force while the signal could
    // end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(written);
    EXPECT_NE(failure.find("too large"), std::string::npos) << failure;
    EXPECT_TRUE(EntriesOf(Folder.Path).empty());
}

// Each row has one thing wrong: an odd width, an odd height, no picture rate or a missing folder.
// Create itself must refuse it and give a reason, before any picture is sent.
TEST_F(Film, RefusesWhatItCannotWrite) {
    const struct {
        int Width, Height, Fps;
        const char* Name;
    } cases[] = {
        {63, 48, 10, "film.mp4"},
        {64, 47, 10, "film.mp4"},
        {64, 48, 0, "film.mp4"},
        {64, 48, 10, "no-such-folder/film.mp4"},
    };
    for (const auto& c : cases) {
        video::FilmFormat format;
        format.Width = c.Width;
        format.Height = c.Height;
        format.Fps = c.Fps;
        format.Crf = 20;
        std::string reason;
        EXPECT_FALSE(video::Film::Create(PathOf(c.Name), video::Container::Mp4, format, reason))
            << c.Width << "x" << c.Height << "@" << c.Fps << " " << c.Name;
        EXPECT_FALSE(reason.empty());
    }
    // Covers all four refusals at once, and also that the missing folder was not made.
    EXPECT_TRUE(EntriesOf(Folder.Path).empty());
}
