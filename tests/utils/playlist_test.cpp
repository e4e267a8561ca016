// Playlists read into their entries, relative ones from the playlist's folder, and the
// queue written so that it reads back the same.
#include "utils/playlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Remote is false unless given, so the tables below can name a local entry by its path alone.
struct Expected {
    std::string Path;
    bool Remote = false;
};

void ExpectEntries(const Playlist& playlist, const std::vector<Expected>& expected,
                   const std::string& what) {
    // Stops before the loop would index past the shorter list. ASSERT_EQ leaves only this helper,
    // so the caller goes on with its next case.
    ASSERT_EQ(playlist.Entries.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(playlist.Entries[i].Path, expected[i].Path) << what << " #" << i;
        EXPECT_EQ(playlist.Entries[i].Remote, expected[i].Remote) << what << " #" << i;
    }
}

}  // namespace

TEST(Playlist, TheFormatComesFromTheExtensionInAnyCase) {
    // Only what follows the last dot of the file's own name counts: "/x.m3u/song.mp3" is no
    // playlist, and neither is "m3u", which has no dot.
    const std::pair<const char*, PlaylistFormat> cases[] = {
        {"a.m3u", PlaylistFormat::M3u},      {"/x/b.M3U8", PlaylistFormat::M3u},
        {"c.Pls", PlaylistFormat::Pls},      {"d.mp3", PlaylistFormat::None},
        {"m3u", PlaylistFormat::None},       {"/x.m3u/song.mp3", PlaylistFormat::None},
        {"e.m3u.bak", PlaylistFormat::None}, {"", PlaylistFormat::None},
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(PlaylistFormatOf(name), format) << name;
}

TEST(Playlist, M3uEntriesAreItsLinesThatAreNoComments) {
    struct Case {
        const char* What;
        std::string Text;
        std::vector<Expected> Entries;
    };
    // Blanks around a line are trimmed before its URI is decoded, so the encoded ones survive:
    // "%20x%09%20" becomes a blank, x, a tab and a blank. Decoding runs once over the text:
    // "%25%2523" gives "%%23", whose "%23" is not decoded again. Pairs that are no hex digits, as
    // in "%zz", stay as they are.
    const Case cases[] = {
        {"extended, with its info lines",
         "#EXTM3U\n#EXTINF:123,Someone - Song\nsong.mp3\n#EXTINF:-1,Other\n/abs/other.ogg\n",
         {{"/lists/song.mp3"}, {"/abs/other.ogg"}}},
        {"plain, CR LF, blank lines, blanks around",
         "a.mp3\r\n\r\n  sub/b.ogg \t\r\n",
         {{"/lists/a.mp3"}, {"/lists/sub/b.ogg"}}},
        {"a lone CR ends a line, and no line end at the last",
         "a.mp3\rb.mp3",
         {{"/lists/a.mp3"}, {"/lists/b.mp3"}}},
        {"a byte order mark before the header", "\xEF\xBB\xBF#EXTM3U\na.mp3\n", {{"/lists/a.mp3"}}},
        {"dots resolved by name", "../music/./c.xm\n", {{"/music/c.xm"}}},
        {"file URIs are paths, others remote",
         "file:///m/a%20b.mp3\nhttp://radio.example/stream\nfile://host/x.mp3\n"
         "file:///m/a%00b.mp3\n",
         {{"/m/a b.mp3"},
          {"http://radio.example/stream", true},
          {"file://host/x.mp3", true},
          {"file:///m/a%00b.mp3", true}}},
        {"percent-encoded bytes decoded: line breaks, blanks, the percent sign, UTF-8",
         "file:///m/a%0Ab%0D.wav\nfile:///m/%20x%09%20\nfile:///m/100%25%2523.wav\n"
         "file:///m/%C3%A9t%c3%a9.wav\nfile:///m/%zz%4.wav\n",
         {{"/m/a\nb\r.wav"},
          {"/m/ x\t "},
          {"/m/100%%23.wav"},
          {"/m/\xC3\xA9t\xC3\xA9.wav"},
          {"/m/%zz%4.wav"}}},
        {"UTF-8 names kept as they are",
         "\xC3\xA9t\xC3\xA9.mp3\n",
         {{"/lists/\xC3\xA9t\xC3\xA9.mp3"}}},
        {"nothing but comments", "#EXTM3U\n# a note\n", {}},
        {"empty", "", {}},
    };
    // "/lists" stands for the playlist's own folder, to which the relative entries are joined.
    for (const Case& c : cases)
        ExpectEntries(ReadPlaylist(c.Text, PlaylistFormat::M3u, "/lists"), c.Entries, c.What);
}

TEST(Playlist, PlsEntriesAreItsFileKeysInTheirNumbersOrder) {
    struct Case {
        const char* What;
        std::string Text;
        std::vector<Expected> Entries;
    };
    // The numbers are compared as numbers, so File2 comes before File10, which sorting as text
    // would turn round. Keys match in any case. A key without a usable number or an entry without
    // a value is skipped, and the rest is still read.
    const Case cases[] = {
        {"a whole one",
         "[playlist]\nNumberOfEntries=2\nFile1=one.mp3\nTitle1=One\nLength1=12\n"
         "File2=/abs/two.ogg\nVersion=2\n",
         {{"/lists/one.mp3"}, {"/abs/two.ogg"}}},
        {"by number, not by line",
         "[playlist]\nFile10=ten.wav\nFile2=two.wav\nfile1=one.wav\n",
         {{"/lists/one.wav"}, {"/lists/two.wav"}, {"/lists/ten.wav"}}},
        {"CR LF and blanks around keys and values",
         "[playlist]\r\n File1 = a b.mp3 \r\n",
         {{"/lists/a b.mp3"}}},
        {"a number given twice: the last", "File1=old.mp3\nFile1=new.mp3\n", {{"/lists/new.mp3"}}},
        {"keys that only look like files", "Files=x\nFile=y\nFileA=z\nTitle1=t\nFile1\n", {}},
        {"streams are remote",
         "File1=https://radio.example/live\nFile2=file:///m/x.mp3\n",
         {{"https://radio.example/live", true}, {"/m/x.mp3"}}},
        {"an empty value names nothing", "File1=\nFile2=b.mp3\n", {{"/lists/b.mp3"}}},
        {"a number too large for us",
         "File99999999999999999999=x.mp3\nFile3=y.mp3\n",
         {{"/lists/y.mp3"}}},
    };
    for (const Case& c : cases)
        ExpectEntries(ReadPlaylist(c.Text, PlaylistFormat::Pls, "/lists"), c.Entries, c.What);
}

TEST(Playlist, TheSavedQueueReadsBackWithTheTrackThatWasPlaying) {
    const std::vector<std::string> paths = {"/m/one.wav", "/m/two words.wav",
                                            "/m/\xC3\xA9t\xC3\xA9 #3.ogg"};
    // The second argument is the index of the track that was playing, counted from 0, and comes
    // back as Current.
    const std::string text = QueueAsM3u8(paths, 1);
    // 8 is the length of the header with its line break.
    EXPECT_EQ(text.compare(0, 8, "#EXTM3U\n"), 0) << text;
    // A blank inside a path does no harm to the line, so the path is written as it is.
    EXPECT_NE(text.find("\n/m/two words.wav\n"), std::string::npos) << text;
    // Reading with an unrelated folder shows that the saved paths are absolute and don't depend on
    // it.
    const Playlist read = ReadPlaylist(text, PlaylistFormat::M3u, "/elsewhere");
    ASSERT_EQ(read.Entries.size(), 3u);
    // The "#3" in the last name doesn't make a comment, as the line starts with a slash.
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(read.Entries[i].Path, paths[i]);
    EXPECT_EQ(read.Current, 1u);
}

// Blanks at a path's ends would be trimmed and a line break would split it: such a path
// is written as its file:// URI and reads back the same, the track that was playing with it.
TEST(Playlist, APathNoLineHoldsAsItIsReadsBackFromItsUri) {
    // The first five paths need the URI form, for blanks or a tab at the end or a line break
    // inside. The last two can stand as plain lines, even with a percent sign and a "#" in them.
    const std::vector<std::string> paths = {
        "/m/trailing.wav ",        "/m/tab.wav\t", "/m/ both ", "/m/a\nb.wav", "/m/a\rb.wav",
        "/m/100% #1 \xC3\xA9.wav", "/m/plain.wav"};
    // Tries the mark at each position, so that it is met before paths of both forms.
    for (size_t current = 0; current < paths.size(); ++current) {
        const std::string text = QueueAsM3u8(paths, current);
        const Playlist read = ReadPlaylist(text, PlaylistFormat::M3u, "/");
        ASSERT_EQ(read.Entries.size(), paths.size()) << text;
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(read.Entries[i].Path, paths[i]) << text;
            EXPECT_FALSE(read.Entries[i].Remote) << paths[i];
        }
        EXPECT_EQ(read.Current, current) << text;
    }
    // Besides reading back, the written form itself is checked: only the bytes that need it are
    // encoded, and a path that fits on a line is not turned into a URI.
    const std::string text = QueueAsM3u8(paths, 0);
    EXPECT_NE(text.find("\nfile:///m/trailing.wav%20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nfile:///m/a%0Ab.wav\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n/m/100% #1 \xC3\xA9.wav\n"), std::string::npos) << "kept as it is";
    // An empty path is left out: the mark names the track after it.
    const Playlist cut =
        ReadPlaylist(QueueAsM3u8({"/m/a.wav", "", "/m/c.wav"}, 1), PlaylistFormat::M3u, "/");
    // Index 1 was the empty path. With that gone, the two entries are a.wav and c.wav, and index 1
    // now names c.wav. The size is checked first because Current is used as an index next.
    ASSERT_EQ(cut.Entries.size(), 2u);
    EXPECT_EQ(cut.Entries[cut.Current].Path, "/m/c.wav");
}

TEST(Playlist, APlaylistWithoutAValidMarkNamesNoCurrentTrack) {
    // No mark at all, an index past the end, a word instead of a number and nothing after the
    // colon are treated alike: the entries are read and the mark is ignored.
    for (const char* text :
         {"a.mp3\nb.mp3\n", "#VELTRA-CURRENT:5\na.mp3\nb.mp3\n",
          "#VELTRA-CURRENT:x\na.mp3\nb.mp3\n", "#VELTRA-CURRENT:\na.mp3\nb.mp3\n"}) {
        const Playlist playlist = ReadPlaylist(text, PlaylistFormat::M3u, "/");
        EXPECT_EQ(playlist.Entries.size(), 2u) << text;
        // Current equals the number of entries when no track is named, so it has to be compared
        // with the size before it is used as an index.
        EXPECT_EQ(playlist.Current, 2u) << text;
    }
    // The same two entries with a valid mark: counted from 0, index 1 is b.mp3.
    EXPECT_EQ(ReadPlaylist("#VELTRA-CURRENT:1\na.mp3\nb.mp3\n", PlaylistFormat::M3u, "/").Current,
              1u);
    // Without a known format nothing is read, even from a line that would be an entry in a PLS
    // file.
    EXPECT_TRUE(ReadPlaylist("File1=a.mp3", PlaylistFormat::None, "/").Entries.empty());
}
