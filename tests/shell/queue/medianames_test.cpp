/*
 * Checks how names become tracks to queue: the test of a name's extension, the natural order of
 * names and paths, the walk through a folder, and the expansion of given names into paths. The
 * folder tests build a real tree in a temporary folder, then compare the result with an exact
 * list, so order counts as much as content. Expansion sorts its findings into Paths to play,
 * Unusable names as they were given, and Notes about things skipped or cut on the way.
 */
#include "shell/medianames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tempdir.h"

TEST(PlayableName, TheTablesExtensionsInAnyCase) {
    // Plain strings without files behind them: the answer comes from the name alone, whatever the
    // case of its letters.
    for (const char* name :
         {"a.mo3", "a.xm",       "a.mod",       "a.s3m",  "a.it",   "a.mtm", "a.umx",
          "a.mp3", "a.mp2",      "a.mp1",       "a.ogg",  "a.wav",  "a.aif", "B.MP3",
          "c.Ogg", "/x.y/z.WaV", "two.dots.it", "a.flac", "a.aiff", "b.M4A", "c.opus"})
        EXPECT_TRUE(IsPlayableName(name)) << name;
    // What counts is the text after the last dot of the last path component. "a.mp3.part" ends in
    // "part", the dot in "/x.mp3/readme" belongs to a folder, and "mp3" has no dot at all. The
    // extension must match whole, so "a.m4" is not taken for "m4a".
    for (const char* name :
         {"a.txt", "a.jpg", "mp3", "a.mp3.part", "/x.mp3/readme", "a.", "", ".txt", "a.m", "a.m4"})
        EXPECT_FALSE(IsPlayableName(name)) << name;
}

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
    // Neighbours show one rule each: 2 comes before 10 by value, and "track 9" before "Track 10"
    // despite the capital. "01" and "1" have the same value but still get a fixed order, so the
    // sorted result is unique.
    const std::vector<std::string> sorted = {
        "01 intro.mp3", "1 intro.mp3", "2 song.mp3", "10 song.mp3", "Apple.ogg",    "apple2.ogg",
        "apple10.ogg",  "banana.ogg",  "track 9.it", "Track 10.it", "track 100.it", "zz.wav",
    };
    // Written as i + 1 < size() because size() - 1 would wrap round for an empty list.
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(NaturalLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        // The reverse must be false too; an order that held both ways would be useless to
        // std::sort.
        EXPECT_FALSE(NaturalLess(sorted[i + 1], sorted[i])) << sorted[i + 1] << " !< " << sorted[i];
    }
    std::vector<std::string> shuffled = {sorted.rbegin(), sorted.rend()};
    // Turning the reversed list by five makes it start at "apple10.ogg", so the sort gets neither
    // a rising nor a plainly falling input.
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), NaturalLess);
    EXPECT_EQ(shuffled, sorted);
    // std::sort requires that nothing is less than itself; breaking that is undefined behaviour,
    // not just a wrong order.
    EXPECT_FALSE(NaturalLess("same.mp3", "same.mp3"));
    // Long digit runs compare without overflow.
    EXPECT_TRUE(NaturalLess("99999999999999999999999.mp3", "100000000000000000000000.mp3"));
}

TEST(FolderListing, PlayableFilesInNaturalOrderByPathThroughSubfolders) {
    TempDir dir;
    for (const char* name : {"track10.mp3", "track2.OGG", "track1.wav", "notes.txt", "cover.jpg"})
        dir.Write(name, "x");
    // It stays empty and must not appear in the result: a playable name does not turn a folder
    // into a track.
    std::filesystem::create_directory(dir.File("sub.mp3"));  // a folder with a playable name
    std::filesystem::create_directory(dir.File("sub"));
    dir.Write("sub/inner.flac", "x");
    // The hidden folder gets a playable file as well, yet the expected list leaves that file out.
    for (const char* album : {"Album 10", "Album 2", "Album 2 b", ".hidden"}) {
        std::filesystem::create_directory(dir.File(album));
        dir.Write(std::string(album) + "/01 first.m4a", "x");
    }
    std::filesystem::create_directory(dir.File("Album 2/CD 1"));
    dir.Write("Album 2/CD 1/1.opus", "x");
    // Opening a FIFO for reading normally blocks until a writer comes, so a walk that opened this
    // one would hang the test.
    ASSERT_EQ(mkfifo(dir.File("pipe.mp3").c_str(), 0600), 0);  // must not be opened
    // A link to a file is listed under its own path, "link.xm", not under that of its target.
    std::filesystem::create_symlink(dir.File("track1.wav"), dir.File("link.xm"));
    // Links back up the tree and to a folder already walked are not followed again.
    std::filesystem::create_directory_symlink(dir.Path, dir.File("sub/loop"));
    // The name sorts after "sub", and inner.flac is expected once, under "sub".
    std::filesystem::create_directory_symlink(dir.File("sub"), dir.File("zz again"));

    const FolderListing listing = ListFolder(dir.Path);
    // Folders and files are mixed by name, so "link.xm" stands before "sub/inner.flac". "Album 2"
    // comes before "Album 2 b" although a space sorts before a slash: the paths are compared
    // folder by folder, not as whole strings.
    const std::vector<std::string> expected = {dir.File("Album 2/01 first.m4a"),
                                               dir.File("Album 2/CD 1/1.opus"),
                                               dir.File("Album 2 b/01 first.m4a"),
                                               dir.File("Album 10/01 first.m4a"),
                                               dir.File("link.xm"),
                                               dir.File("sub/inner.flac"),
                                               dir.File("track1.wav"),
                                               dir.File("track2.OGG"),
                                               dir.File("track10.mp3")};
    EXPECT_EQ(listing.Paths, expected);
    // Found counts the playable files met, which equals the number of paths as long as no limit
    // cuts the list.
    EXPECT_EQ(listing.Found, expected.size());
    EXPECT_FALSE(listing.EntriesCut);
}

TEST(NaturalPathLess, ComparesFolderByFolder) {
    // The first folder that differs decides: "/m/2/z.mp3" comes before "/m/10/a.mp3" because 2 is
    // less than 10, whatever the file names say. A path that ends earlier comes before those
    // beneath it.
    const std::pair<const char*, const char*> ordered[] = {
        {"/m/a/x.mp3", "/m/a b/x.mp3"},
        {"/m/2/z.mp3", "/m/10/a.mp3"},
        {"/m/a.mp3", "/m/b/a.mp3"},
        {"/m/A/1.mp3", "/m/b/1.mp3"},
        {"/m/x", "/m/x/y"},
    };
    for (const auto& [first, second] : ordered) {
        EXPECT_TRUE(NaturalPathLess(first, second)) << first << " < " << second;
        EXPECT_FALSE(NaturalPathLess(second, first)) << second << " < " << first;
    }
    EXPECT_FALSE(NaturalPathLess("/m/a", "/m/a"));
}

TEST(FolderListing, CutAtTheLimitsKeepingTheFirstByName) {
    TempDir dir;
    // Written from 30 down to 1, so that the order of creation does not happen to be the order
    // expected.
    for (int i = 30; i >= 1; --i) dir.Write("t" + std::to_string(i) + ".mp3", "x");
    // The second argument limits the tracks returned, the third the entries looked at. Here 5 of
    // 30 tracks are kept while Found still says 30.
    const FolderListing byTracks = ListFolder(dir.Path, 5, 1000);
    // ASSERT, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(byTracks.Paths.size(), 5u);
    EXPECT_EQ(byTracks.Found, 30u);
    EXPECT_EQ(byTracks.Paths.front(), dir.File("t1.mp3"));
    EXPECT_EQ(byTracks.Paths.back(), dir.File("t5.mp3"));

    const FolderListing byEntries = ListFolder(dir.Path, 1000, 10);
    EXPECT_TRUE(byEntries.EntriesCut);
    // Just the number is checked, not which ten: the order in which a directory hands out its
    // entries is not fixed.
    EXPECT_EQ(byEntries.Paths.size(), 10u);

    // The entries of subfolders count towards the same limit.
    std::filesystem::create_directory(dir.File("deeper"));
    for (int i = 0; i < 20; ++i) dir.Write("deeper/d" + std::to_string(i) + ".mp3", "x");
    const FolderListing tree = ListFolder(dir.Path, 1000, 40);
    EXPECT_TRUE(tree.EntriesCut);
    EXPECT_EQ(tree.Paths.size(), 39u) << "30 files, the folder, then 9 files inside it";

    // A folder that does not exist gives an empty listing instead of an exception.
    EXPECT_TRUE(ListFolder(dir.File("missing")).Paths.empty());
}

TEST(ExpandNames, FilesFoldersAndWhatCannotBeUsedInTheirOrder) {
    TempDir dir;
    dir.Write("one.mp3", "x");
    std::filesystem::create_directory(dir.File("album"));
    dir.Write("album/b 10.ogg", "x");
    dir.Write("album/b 9.ogg", "x");
    dir.Write("readme.txt", "x");  // named directly: taken, the loader judges it
    ASSERT_EQ(mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);

    // The NUL has to be added as a string of length one; inside a literal it would end the text
    // and "junk" would be lost. Read as a C string, this name would be the existing one.mp3.
    const std::string withNul = dir.File("one.mp3") + std::string(1, '\0') + "junk";
    // The last argument is the folder that relative names start from: "one.mp3" comes back as its
    // full path there.
    const QueueNames names =
        ExpandNames({"one.mp3", "album", "missing.mp3", "fifo.mp3", "/dev/null",
                     "file://" + dir.File("readme.txt"), "http://example.com/x.mp3", "",
                     "file://" + dir.File("one.mp3") + "%00junk", withNul,
                     "file://otherhost" + dir.File("one.mp3")},
                    dir.Path);
    // The folder is replaced, at its place among the names, by its tracks in natural order, 9
    // before 10. The file URI comes back as a plain path.
    const std::vector<std::string> paths = {dir.File("one.mp3"), dir.File("album/b 9.ogg"),
                                            dir.File("album/b 10.ogg"), dir.File("readme.txt")};
    EXPECT_EQ(names.Paths, paths);
    // An empty name is not the working folder; a name cut at a NUL is not the file before it.
    const std::vector<std::string> unusable = {"missing.mp3",
                                               "fifo.mp3",
                                               "/dev/null",
                                               "http://example.com/x.mp3",
                                               "",
                                               "file://" + dir.File("one.mp3") + "%00junk",
                                               withNul,
                                               "file://otherhost" + dir.File("one.mp3")};
    // These come back as they were given, not made absolute, and in the order given. "fifo.mp3"
    // and "/dev/null" exist but are not regular files.
    EXPECT_EQ(names.Unusable, unusable);
    EXPECT_TRUE(names.Notes.empty());
}

TEST(ExpandNames, AFolderPastTheLimitIsCutAndSaysSo) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("big"));
    // Three files past the limit; they are empty, which does not keep them from being listed.
    for (size_t i = 0; i < FolderTrackLimit + 3; ++i)
        dir.Write("big/" + std::to_string(i) + ".mod", "");
    const QueueNames names = ExpandNames({"big"}, dir.Path);
    EXPECT_EQ(names.Paths.size(), FolderTrackLimit);
    EXPECT_EQ(names.Paths.front(), dir.File("big/0.mod"));
    ASSERT_EQ(names.Notes.size(), 1u);
    // The note gives both numbers: how many were kept and how many were found.
    EXPECT_EQ(names.Notes[0],
              dir.File("big") + ": only the first " + std::to_string(FolderTrackLimit) +
                  " of its " + std::to_string(FolderTrackLimit + 3) + " playable files are queued");
}

TEST(ExpandNames, APlaylistGivesItsEntriesFromItsOwnFolderAndSkipsWhatIsNotThere) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("lists/sub"));
    std::filesystem::create_directory(dir.File("album"));
    dir.Write("lists/a.mp3", "x");
    dir.Write("lists/sub/b.ogg", "x");
    dir.Write("album/1.wav", "x");
    dir.Write("album/2.wav", "x");
    dir.Write("elsewhere.xm", "x");
    // File2 is written before File1 on purpose: the expected paths follow the numbers, not the
    // lines.
    dir.Write("lists/more.pls", "[playlist]\nFile2=../elsewhere.xm\nFile1=sub/b.ogg\n");
    dir.Write("lists/mix.m3u8",
              "#EXTM3U\n#EXTINF:10,A\na.mp3\nhttp://radio.example/live\ngone.mp3\nmore.pls\n" +
                  dir.File("album") + "\n");
    const QueueNames names = ExpandNames({"lists/mix.m3u8", "elsewhere.xm"}, dir.Path);
    // The nested list's two tracks stand where "more.pls" was named. "../elsewhere.xm" starts from
    // the folder of the list and comes back without the "..". The same file named again on its own
    // is queued a second time.
    const std::vector<std::string> paths = {dir.File("lists/a.mp3"),  dir.File("lists/sub/b.ogg"),
                                            dir.File("elsewhere.xm"), dir.File("album/1.wav"),
                                            dir.File("album/2.wav"),  dir.File("elsewhere.xm")};
    EXPECT_EQ(names.Paths, paths);
    // Entries that fail inside a playlist go to Notes; the playlist itself was usable.
    EXPECT_TRUE(names.Unusable.empty());
    const std::string list = dir.File("lists/mix.m3u8");
    const std::vector<std::string> notes = {
        "http://radio.example/live: not a file here (in " + list + "), skipped",
        dir.File("lists/gone.mp3") + ": not there (in " + list + "), skipped"};
    EXPECT_EQ(names.Notes, notes);
}

TEST(ExpandNames, APlaylistThatNamesItselfOrALoopOfThemIsReadOnce) {
    TempDir dir;
    dir.Write("x.wav", "x");
    dir.Write("y.wav", "x");
    dir.Write("self.m3u", "x.wav\nself.m3u\n./SELF.m3u\n");  // another file: missing
    dir.Write("a.m3u", "x.wav\nb.pls\n");
    dir.Write("b.pls", "File1=y.wav\nFile2=" + dir.File("a.m3u") + "\n");
    const QueueNames self = ExpandNames({"self.m3u"}, dir.Path);
    EXPECT_EQ(self.Paths, std::vector<std::string>{dir.File("x.wav")});
    // One note for the list that names itself, one for "SELF.m3u", which is a different name where
    // case matters in file names.
    ASSERT_EQ(self.Notes.size(), 2u);
    EXPECT_EQ(self.Notes[0], dir.File("self.m3u") + ": a playlist already read, not read again");

    const QueueNames loop = ExpandNames({"a.m3u"}, dir.Path);
    EXPECT_EQ(loop.Paths, (std::vector<std::string>{dir.File("x.wav"), dir.File("y.wav")}));
    // b.pls names a.m3u by its full path while the call used the short one, and it is still
    // recognised as already read.
    EXPECT_EQ(loop.Notes, std::vector<std::string>{dir.File("a.m3u") +
                                                   ": a playlist already read, not read again"});
}

TEST(ExpandNames, APlaylistThatCannotBeReadIsUnusable) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe.m3u").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.pls"));  // a folder: listed as one
    dir.Write("empty.m3u", "");
    const QueueNames names =
        ExpandNames({"pipe.m3u", "missing.pls", "folder.pls", "empty.m3u"}, dir.Path);
    EXPECT_TRUE(names.Paths.empty());
    // Neither the empty folder nor the empty playlist is listed here: both can be read and simply
    // hold nothing.
    EXPECT_EQ(names.Unusable, (std::vector<std::string>{"pipe.m3u", "missing.pls"}));
}
