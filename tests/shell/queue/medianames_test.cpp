#include "shell/medianames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tempdir.h"

TEST(PlayableName, TheThirteenExtensionsInAnyCase) {
    for (const char* name :
         {"a.mo3", "a.xm", "a.mod", "a.s3m", "a.it", "a.mtm", "a.umx", "a.mp3", "a.mp2", "a.mp1",
          "a.ogg", "a.wav", "a.aif", "B.MP3", "c.Ogg", "/x.y/z.WaV", "two.dots.it"})
        EXPECT_TRUE(IsPlayableName(name)) << name;
    for (const char* name : {"a.txt", "a.flac", "a.aiff", "mp3", "a.mp3.part", "/x.mp3/readme",
                             "a.", "", ".mp4", "a.m"})
        EXPECT_FALSE(IsPlayableName(name)) << name;
}

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
    const std::vector<std::string> sorted = {
        "01 intro.mp3", "1 intro.mp3", "2 song.mp3", "10 song.mp3", "Apple.ogg",    "apple2.ogg",
        "apple10.ogg",  "banana.ogg",  "track 9.it", "Track 10.it", "track 100.it", "zz.wav",
    };
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(NaturalLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(NaturalLess(sorted[i + 1], sorted[i])) << sorted[i + 1] << " !< " << sorted[i];
    }
    std::vector<std::string> shuffled = {sorted.rbegin(), sorted.rend()};
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), NaturalLess);
    EXPECT_EQ(shuffled, sorted);
    EXPECT_FALSE(NaturalLess("same.mp3", "same.mp3"));
    // Long digit runs compare without overflow.
    EXPECT_TRUE(NaturalLess("99999999999999999999999.mp3", "100000000000000000000000.mp3"));
}

TEST(ArgumentPath, UrisDecodedRelativeNamesJoined) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///music/a%20b.mp3", "/music/a b.mp3"},
        {"file://localhost/music/x.ogg", "/music/x.ogg"},
        {"FILE:///m/%C3%A9t%C3%A9.xm", "/m/\xC3\xA9t\xC3\xA9.xm"},
        {"file:///m/100%.mp3", "/m/100%.mp3"},                     // a lone % stays
        {"file://otherhost/m/x.mp3", "file://otherhost/m/x.mp3"},  // not ours
        {"file://otherhost/etc/passwd", "file://otherhost/etc/passwd"},
        {"file:///m/a.xm%00junk", "file:///m/a.xm%00junk"},  // no NUL in a name
        {"file:///m/%00", "file:///m/%00"},
        {"file:///m/a%0Ab.xm", "/m/a\nb.xm"},  // a line break is a byte like any
        {"http://example.com/a.mp3", "http://example.com/a.mp3"},
        {"/abs/a.mp3", "/abs/a.mp3"},
        {"rel/a.mp3", "/work/rel/a.mp3"},
        {"a:b.mp3", "/work/a:b.mp3"},  // a colon alone is no URI
        {"-", "/work/-"},
        {"../music/./a.mp3", "/music/a.mp3"},
    };
    for (const auto& [argument, path] : cases)
        EXPECT_EQ(PathFromArgument(argument, "/work"), path) << argument;
    EXPECT_EQ(PathFromArgument("a.mp3", "/work/"), "/work/a.mp3");
}

TEST(FolderListing, PlayableFilesInNaturalOrderNotRecursing) {
    TempDir dir;
    for (const char* name : {"track10.mp3", "track2.OGG", "track1.wav", "notes.txt", "cover.jpg"})
        dir.Write(name, "x");
    std::filesystem::create_directory(dir.File("sub.mp3"));  // a folder with a playable name
    std::filesystem::create_directory(dir.File("sub"));
    dir.Write("sub/inner.mp3", "x");
    ASSERT_EQ(mkfifo(dir.File("pipe.mp3").c_str(), 0600), 0);  // must not be opened
    std::filesystem::create_symlink(dir.File("track1.wav"), dir.File("link.xm"));

    const FolderListing listing = ListFolder(dir.Path);
    const std::vector<std::string> expected = {dir.File("link.xm"), dir.File("track1.wav"),
                                               dir.File("track2.OGG"), dir.File("track10.mp3")};
    EXPECT_EQ(listing.Paths, expected);
    EXPECT_EQ(listing.Found, 4u);
    EXPECT_FALSE(listing.EntriesCut);
}

TEST(FolderListing, CutAtTheLimitsKeepingTheFirstByName) {
    TempDir dir;
    for (int i = 30; i >= 1; --i) dir.Write("t" + std::to_string(i) + ".mp3", "x");
    const FolderListing byTracks = ListFolder(dir.Path, 5, 1000);
    ASSERT_EQ(byTracks.Paths.size(), 5u);
    EXPECT_EQ(byTracks.Found, 30u);
    EXPECT_EQ(byTracks.Paths.front(), dir.File("t1.mp3"));
    EXPECT_EQ(byTracks.Paths.back(), dir.File("t5.mp3"));

    const FolderListing byEntries = ListFolder(dir.Path, 1000, 10);
    EXPECT_TRUE(byEntries.EntriesCut);
    EXPECT_EQ(byEntries.Paths.size(), 10u);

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

    const std::string withNul = dir.File("one.mp3") + std::string(1, '\0') + "junk";
    const QueueNames names =
        ExpandNames({"one.mp3", "album", "missing.mp3", "fifo.mp3", "/dev/null",
                     "file://" + dir.File("readme.txt"), "http://example.com/x.mp3", "",
                     "file://" + dir.File("one.mp3") + "%00junk", withNul,
                     "file://otherhost" + dir.File("one.mp3")},
                    dir.Path);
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
    EXPECT_EQ(names.Unusable, unusable);
    EXPECT_TRUE(names.Notes.empty());
}

TEST(ExpandNames, AFolderPastTheLimitIsCutAndSaysSo) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("big"));
    for (size_t i = 0; i < FolderTrackLimit + 3; ++i)
        dir.Write("big/" + std::to_string(i) + ".mod", "");
    const QueueNames names = ExpandNames({"big"}, dir.Path);
    EXPECT_EQ(names.Paths.size(), FolderTrackLimit);
    EXPECT_EQ(names.Paths.front(), dir.File("big/0.mod"));
    ASSERT_EQ(names.Notes.size(), 1u);
    EXPECT_EQ(names.Notes[0],
              dir.File("big") + ": only the first " + std::to_string(FolderTrackLimit) +
                  " of its " + std::to_string(FolderTrackLimit + 3) + " playable files are queued");
}
