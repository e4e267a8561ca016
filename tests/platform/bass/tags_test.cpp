// Titles and artists come out of every kind of tag as valid UTF-8, whatever encoding
// the file used; a file without tags names nothing, and nothing that is not a regular
// file is opened.
#include "platform/bass/tags.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/fixtures.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Zeros inside a std::string are kept, but a char pointer such as a frame id ends at its
// terminator.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes the code units alone; a caller that wants a byte order mark puts it in front. U+266B
// becomes 26 6B big-endian and 6B 26 little-endian.
Bytes Utf16(const std::u16string& text, bool bigEndian) {
    Bytes out;
    for (char16_t c : text) {
        const uint8_t high = static_cast<uint8_t>(c >> 8), low = static_cast<uint8_t>(c & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

void BigEndian32(Bytes& to, uint32_t value, bool syncsafe) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Turns the shifts 24, 16, 8, 0 into 21, 14, 7, 0 for 7-bit bytes. The value 200 is
        // written 00 00 01 48 that way and 00 00 00 C8 plainly.
        const int bits = syncsafe ? shift / 8 * 7 : shift;
        to.push_back(static_cast<uint8_t>((value >> bits) & (syncsafe ? 0x7F : 0xFF)));
    }
}

// One ID3v2 text frame: its id, the encoding byte and the encoded text.
struct Frame {
    const char* Id;
    uint8_t Encoding;  // 0 Latin-1, 1 UTF-16 with BOM, 2 UTF-16BE, 3 UTF-8
    Bytes Text;
};

// An ID3v2.3 or v2.4 tag as the layout is written down: a 10-byte header with the
// size in 7-bit bytes, then the frames (v2.4 frame sizes are 7-bit bytes too).
Bytes Id3v2(int version, const std::vector<Frame>& frames) {
    Bytes body;
    for (const Frame& frame : frames) {
        Append(body, Of(frame.Id));
        // The size covers the encoding byte and the text but not the 10-byte frame header. "New"
        // gives 4, and the frame takes 14 bytes in the tag.
        BigEndian32(body, static_cast<uint32_t>(frame.Text.size() + 1), version == 4);
        // Two flag bytes, both clear.
        body.push_back(0);
        body.push_back(0);
        body.push_back(frame.Encoding);
        Append(body, frame.Text);
    }
    Bytes tag = {'I', 'D', '3', static_cast<uint8_t>(version), 0, 0};
    // The tag's own size is in 7-bit bytes in both versions, unlike the frame sizes.
    BigEndian32(tag, static_cast<uint32_t>(body.size()), true);
    Append(tag, body);
    return tag;
}

// The 128-byte ID3v1 tag at a file's end; fields padded with zeros.
Bytes Id3v1(const std::string& title, const std::string& artist) {
    Bytes tag = Of("TAG");
    for (const std::string* field : {&title, &artist}) {
        Bytes text = Of(*field);
        // Pads a short field and cuts a long one to 30 bytes, so the artist starts at byte 33
        // whatever the title.
        text.resize(30, 0);
        Append(tag, text);
    }
    // Fills the rest (album, year, comment) with zeros up to the fixed length that readers count
    // back from the file's end.
    tag.resize(128, 0);
    tag[127] = 255;  // no genre
    return tag;
}

// Gives no bytes for a file that cannot be opened.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& data) {
    // The stream is a temporary, so it is flushed and closed when the statement ends and the file
    // can be read straight afterwards. An existing file is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

class Tags : public ::testing::Test {
protected:
    // A short MP3 with the tags put around it.
    std::string TaggedMp3(const Bytes& front, const Bytes& back) {
        const std::string plain = Dir.File("plain.mp3");
        // The untagged tone is encoded once per test and reused for the later files of that test.
        if (!std::ifstream(plain)) {
            EXPECT_TRUE(fixtures::WriteTone(plain, 0.5, 440.0));
        }
        // Either side may be empty; with both empty the result is a plain MP3 without added tags.
        Bytes data = front;
        Append(data, ReadFile(plain));
        Append(data, back);
        // A new number for each file keeps the paths handed out earlier in the test valid.
        const std::string path = Dir.File("tagged" + std::to_string(++Count) + ".mp3");
        WriteFile(path, data);
        return path;
    }

    TempDir Dir;
    int Count = 0;
};

}  // namespace

TEST(TagText, ValidUtf8IsKeptAndAnythingElseIsReadAsWindows1252) {
    // One bad byte makes the text Windows-1252: 0xC3 wants a follower from 0x80 to 0xBF, "(" is
    // 0x28, so 0xC3 is read as a letter of its own. Trailing blanks go, and a zero ends the text,
    // which is why that row gives its length.
    const std::pair<std::string, std::string> cases[] = {
        {"Plain title", "Plain title"},
        {"Caf\xc3\xa9 \xe2\x99\xab", "Caf\xc3\xa9 \xe2\x99\xab"},  // already UTF-8
        {"Caf\xe9", "Caf\xc3\xa9"},                                // Latin-1 e acute
        {"\x80 5", "\xe2\x82\xac 5"},                              // 0x80 is the euro sign
        {"\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},      // curly quotes
        {"\xc3(", "\xc3\x83("},                  // a lead byte without its follower
        {"padded   ", "padded"},                 // ID3v1 pads with blanks
        {std::string("zero\0rest", 9), "zero"},  // or with zeros
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(bass::TagTextAsUtf8(in), want) << in;
}

TEST_F(Tags, Id3v2FramesOfEveryEncodingComeOutAsUtf8) {
    const std::string noteTitle = "\xc3\x9cn\xc3\xaf \xe2\x99\xab";  // "Ünï ♫"
    // The same text as above in UTF-16, so one expected value serves the UTF-16 and UTF-8 rows.
    const std::u16string noteTitle16 = u"\u00dcn\u00ef \u266b";
    struct Case {
        const char* What;
        int Version;
        Frame Title;
        Frame Artist;
        std::string WantTitle;
        std::string WantArtist;
    };
    // The mark's own bytes follow the order of the text: FF FE with the low byte first, FE FF with
    // the high byte first.
    Bytes bomLe = {0xFF, 0xFE};
    Append(bomLe, Utf16(noteTitle16, false));
    Bytes bomBe = {0xFE, 0xFF};
    Append(bomBe, Utf16(noteTitle16, true));
    // The rows with encodings 2 and 3 use version 4, the version that defines them. The title and
    // artist of a row may differ in encoding, since each frame names its own.
    const Case cases[] = {
        {"Latin-1",
         3,
         {"TIT2", 0, Of("Caf\xe9")},
         {"TPE1", 0, Of("M\xf6tley")},
         "Caf\xc3\xa9",
         "M\xc3\xb6tley"},
        // What taggers wrote as "Latin-1" is in practice Windows-1252.
        {"Latin-1 that is Windows-1252",
         4,
         {"TIT2", 0, Of("\x80 5 \x93q\x94")},
         {"TPE1", 0, Of("A")},
         "\xe2\x82\xac 5 \xe2\x80\x9cq\xe2\x80\x9d",
         "A"},
        {"UTF-16 little-endian with BOM",
         3,
         {"TIT2", 1, bomLe},
         {"TPE1", 1, bomLe},
         noteTitle,
         noteTitle},
        {"UTF-16 big-endian with BOM", 3, {"TIT2", 1, bomBe}, {"TPE1", 0, Of("A")}, noteTitle, "A"},
        {"UTF-16BE without BOM",
         4,
         {"TIT2", 2, Utf16(noteTitle16, true)},
         {"TPE1", 3, Of("B")},
         noteTitle,
         "B"},
        {"UTF-8", 4, {"TIT2", 3, Of(noteTitle)}, {"TPE1", 3, Of(noteTitle)}, noteTitle, noteTitle},
    };
    for (const Case& c : cases) {
        // No ID3v1 tag is added at the end, so a title can come from the ID3v2 frames and not from
        // a fallback.
        const bass::TrackTags tags =
            bass::ReadTrackTags(TaggedMp3(Id3v2(c.Version, {c.Title, c.Artist}), {}));
        EXPECT_EQ(tags.Title, c.WantTitle) << c.What;
        EXPECT_EQ(tags.Artist, c.WantArtist) << c.What;
    }
}

TEST_F(Tags, AnId3v1TagAtTheEndIsReadAsWindows1252) {
    const bass::TrackTags tags =
        bass::ReadTrackTags(TaggedMp3({}, Id3v1("Caf\xe9 \x80", "Bj\xf6rk")));
    EXPECT_EQ(tags.Title, "Caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(tags.Artist, "Bj\xc3\xb6rk");
}

TEST_F(Tags, Id3v2WinsOverId3v1AndAMissingFieldComesFromId3v1) {
    // The front tag has a title and no artist. The fallback therefore has to work field by field:
    // a reader that dropped ID3v1 on seeing ID3v2 would lose the artist.
    const bass::TrackTags tags = bass::ReadTrackTags(
        TaggedMp3(Id3v2(3, {{"TIT2", 3, Of("New")}}), Id3v1("Old", "Artist of v1")));
    EXPECT_EQ(tags.Title, "New");
    EXPECT_EQ(tags.Artist, "Artist of v1");
}

TEST_F(Tags, StringsStoredByLibsndfileAreRead) {
    struct Case {
        const char* Name;
        fixtures::Tags Stored;
        fixtures::Tags Want;
    };
    // Stored is what goes into the file and Want what must come out. They differ where the
    // container holds 8-bit text, and an empty artist must stay empty.
    const Case cases[] = {
        // Vorbis comments are UTF-8 by definition.
        {"named.ogg",
         {"Caf\xc3\xa9 \xe2\x99\xab", "Someone"},
         {"Caf\xc3\xa9 \xe2\x99\xab", "Someone"}},
        // RIFF INFO chunks carry no encoding; an 8-bit name is read as Windows-1252.
        {"named.wav", {"Caf\xe9", "\x80uro"}, {"Caf\xc3\xa9", "\xe2\x82\xacuro"}},
        {"named.aif", {"Aiff name", ""}, {"Aiff name", ""}},
    };
    for (const Case& c : cases) {
        const std::string path = Dir.File(c.Name);
        ASSERT_TRUE(fixtures::WriteTaggedTone(path, 0.5, 440.0, c.Stored)) << c.Name;
        const bass::TrackTags tags = bass::ReadTrackTags(path);
        EXPECT_EQ(tags.Title, c.Want.Title) << c.Name;
        EXPECT_EQ(tags.Artist, c.Want.Artist) << c.Name;
    }
}

TEST_F(Tags, AModuleGivesItsOwnTitle) {
    for (const char* name : {"beat.mod", "beat.xm", "beat.s3m"}) {
        const std::string path = Dir.File(name);
        ASSERT_TRUE(fixtures::WriteModule(path)) << name;
        // The title differs from the file names, so it can only have come from inside the module.
        EXPECT_EQ(bass::ReadTrackTags(path).Title, "veltra beat") << name;
    }
}

TEST_F(Tags, FilesWithoutTagsAndThingsThatAreNoFilesNameNothing) {
    const std::string fifo = Dir.File("fifo.mp3");
    // Opening a pipe for reading normally blocks until somebody writes to it. Nobody does here, so
    // a reader that opened it that way would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string untagged = Dir.File("untagged.ogg");
    ASSERT_TRUE(fixtures::WriteTone(untagged, 0.5, 440.0));
    // Two real audio files without tags, then a pipe, a directory, a missing path and a text file.
    // Each must give empty strings and not an error.
    for (const std::string& path : {untagged, TaggedMp3({}, {}), fifo, Dir.Path,
                                    Dir.File("missing.mp3"), Dir.Write("text.txt", "hello")}) {
        const bass::TrackTags tags = bass::ReadTrackTags(path);
        EXPECT_EQ(tags.Title, "") << path;
        EXPECT_EQ(tags.Artist, "") << path;
    }
}

namespace {

// A PNG of two by two pixels, as a cover.
std::string SmallPng() {
    const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0x0f, 0x06, 0x0c, 0x10, 0x00, 0x00, 0x3e, 0xcf, 0x05, 0xfb, 0xdb, 0x7a, 0x86, 0xed, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the picture contains zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// Holds a two-byte and a three-byte UTF-8 sequence, so a container or reader that changes the
// encoding shows up in the comparison.
const std::string SongTitle = "Caf\xc3\xa9 \xe2\x99\xab";  // "Café ♫"

// ffmpeg's options that store the tags (and, with cover, the picture as the front cover;
// Matroska keeps it as an attachment).
std::vector<std::string> Tagging(const std::string& codec, const std::string& cover, bool attach) {
    std::vector<std::string> options;
    if (!cover.empty() && attach) {
        // An attachment needs its MIME type stated, and the stream specifier puts it on that
        // attachment.
        options = {"-attach", cover, "-metadata:s:t", "mimetype=image/png"};
    } else if (!cover.empty()) {
        // Takes the audio from the first input and the picture from the second. Copying the video
        // stream keeps the PNG's bytes as they are, which the test's exact comparison relies on.
        options = {"-i",   cover,  "-map",           "0:a",         "-map", "1",
                   "-c:v", "copy", "-disposition:v", "attached_pic"};
    }
    options.push_back("-c:a");
    options.push_back(codec);
    // The track is written as number and total; the reader is expected to give 7 and drop the 12.
    const std::pair<const char*, std::string> fields[] = {{"title", SongTitle},
                                                          {"artist", "Someone"},
                                                          {"album", "An Album"},
                                                          {"album_artist", "Various"},
                                                          {"track", "7/12"}};
    for (const auto& [key, value] : fields) {
        options.push_back("-metadata");
        options.push_back(std::string(key) + "=" + value);
    }
    return options;
}

}  // namespace

TEST_F(Tags, EveryStreamFormatGivesItsTagsAndItsCover) {
    const std::string cover = Dir.File("cover.png");
    // The picture must be on disk before the encoder runs, as its options name it by path.
    WriteFile(cover, Of(SmallPng()));
    struct Case {
        const char* Name;
        const char* Codec;
        bool HasCover;
    };
    // ffmpeg stores pictures as covers in these containers (in Matroska as an attachment),
    // but not in ASF, Ogg or WavPack.
    const Case cases[] = {
        {"tagged.mp3", "libmp3lame", true}, {"tagged.flac", "flac", true},
        {"tagged.m4a", "aac", true},        {"tagged.wma", "wmav2", false},
        {"tagged.ogg", "libvorbis", false}, {"tagged.opus", "libopus", false},
        {"tagged.wv", "wavpack", false},    {"tagged.mka", "flac", true},
    };
    for (const Case& c : cases) {
        const std::string path = Dir.File(c.Name);
        // Matroska gets the cover by the attachment branch of Tagging, the other containers with a
        // cover by the mapped stream.
        const bool matroska = std::string(c.Name).ends_with(".mka");
        // An empty cover path takes neither picture branch, leaving just the codec and the text
        // fields.
        ASSERT_TRUE(fixtures::WriteEncodedTone(path, 0.5, 440.0,
                                               Tagging(c.Codec, c.HasCover ? cover : "", matroska)))
            << c.Name;
        const bass::TrackTags tags = bass::ReadTrackTags(path);
        EXPECT_EQ(tags.Title, SongTitle) << c.Name;
        EXPECT_EQ(tags.Artist, "Someone") << c.Name;
        EXPECT_EQ(tags.Album, "An Album") << c.Name;
        EXPECT_EQ(tags.AlbumArtist, "Various") << c.Name;
        EXPECT_EQ(tags.TrackNumber, 7u) << c.Name;
        // Compares the whole picture byte for byte, and expects an empty string where none was
        // stored.
        EXPECT_EQ(tags.CoverData, c.HasCover ? SmallPng() : "") << c.Name;
        EXPECT_EQ(tags.CoverMime, c.HasCover ? "image/png" : "") << c.Name;
    }
}

// libavformat reads "cache:x.mka" as its cache protocol around x.mka; a file's name is a
// file's name, also when it is relative.
TEST_F(Tags, AMatroskaFileWhoseNameLooksLikeAProtocolIsReadAsTheFile) {
    // With no cover the attach flag has no effect, so this file carries the text tags alone.
    ASSERT_TRUE(fixtures::WriteEncodedTone(Dir.File("cache:tagged.mka"), 0.5, 440.0,
                                           Tagging("flac", "", true)));
    const std::filesystem::path was = std::filesystem::current_path();
    // The name has to be relative: an absolute path starts with a slash and could not be mistaken
    // for a protocol.
    std::filesystem::current_path(Dir.Path);
    const bass::TrackTags tags = bass::ReadTrackTags("cache:tagged.mka");
    // Put back before the check and before the fixture removes its directory, or later tests would
    // run in a directory that is gone.
    std::filesystem::current_path(was);
    EXPECT_EQ(tags.Title, SongTitle);
}

TEST_F(Tags, AnOpusFileGivesThePictureItsEncoderWasGiven) {
    const std::string cover = Dir.File("cover.png");
    WriteFile(cover, Of(SmallPng()));
    const std::string wave = Dir.File("source.wav");
    ASSERT_TRUE(fixtures::WriteTone(wave, 0.5, 440.0));
    const std::string path = Dir.File("pictured.opus");
    // A different encoder from the table above, because ffmpeg stores no cover in Ogg. The test
    // therefore needs opusenc and stops here if the program fails.
    ASSERT_TRUE(fixtures::RunProgram({"opusenc", "--quiet", "--title", SongTitle, "--album",
                                      "An Album", "--picture", cover, wave, path}));
    const bass::TrackTags tags = bass::ReadTrackTags(path);
    EXPECT_EQ(tags.Title, SongTitle);
    EXPECT_EQ(tags.Album, "An Album");
    // The picture must come back as the original PNG bytes, whatever form the comment field stored
    // it in.
    EXPECT_EQ(tags.CoverData, SmallPng());
    EXPECT_EQ(tags.CoverMime, "image/png");
}

TEST(PictureMime, TheBytesNameThePicture) {
    // RIFF alone is not enough, as WAVE files begin with it too; the WEBP form type decides. Bytes
    // that match no signature, such as SVG text or nothing, give an empty type.
    const std::pair<std::string, std::string> cases[] = {
        {"\xFF\xD8\xFF\xE0 JFIF", "image/jpeg"},
        {SmallPng(), "image/png"},
        {"GIF89a....", "image/gif"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"<svg xmlns=...>", ""},
        {"", ""},
    };
    for (const auto& [bytes, mime] : cases) EXPECT_EQ(bass::PictureMime(bytes), mime) << bytes;
}
