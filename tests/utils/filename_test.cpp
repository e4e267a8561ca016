/*
 * Checks the path helpers against tables of literal inputs and expected results, so most of the
 * tests never touch the disk. The exceptions ask for the running program's own path and make a
 * temporary folder. Names given by the user are checked from two sides: PathFromArgument turns
 * file URIs and relative names into absolute local paths, and IsRemoteUri tells which names have
 * no local file. A URI that the first hands back unchanged is one the second calls remote. The
 * functions that split a path are tied to PathIn, which joins one, by a round trip at the end.
 */
#include "utils/filename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

TEST(IniPath, ReplacesTheExtensionBesideTheExecutable) {
    // The text after the last dot of the last component is replaced, unless that dot starts the
    // name. So "/x/a.b.exe" loses ".exe" and becomes "/x/a.b.ini", while "/x/.hidden" keeps its
    // whole name and has ".ini" added.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/veltra/veltra", "/opt/veltra/veltra.ini"},  // no extension
        {"/x/a.b", "/x/a.ini"},
        {"/x/a.b.exe", "/x/a.b.ini"},  // several dots
        {"/apps/My Player.final.bin", "/apps/My Player.final.ini"},
        {"/x/.hidden", "/x/.hidden.ini"},        // leading dot only
        {"/veltra", "/veltra.ini"},              // root folder
        {"/dir.d/veltra", "/dir.d/veltra.ini"},  // a dot in the folder only
    };
    for (const auto& [exe, ini] : cases) EXPECT_EQ(IniPathFor(exe), ini) << exe;
}

TEST(IniPath, ModuleFileNameIsThisTestProgram) {
    std::string self = ModuleFileName();
    // Must stop the test here, since front() of an empty string is undefined.
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_TRUE(FileExists(self));
}

TEST(FileExistsRule, ADirectoryDoesNotCount) {
    // mkdtemp writes the folder's real name over the X's, so this has to be an array and not a
    // pointer to a literal.
    char folder[] = "/tmp/veltra-fe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string file = std::string(folder) + "/f";
    // The folder is there by now and the file is not yet, but both give false.
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(file));
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the next check.
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileExists(file));
    // rmdir removes empty folders only, so the file goes first.
    unlink(file.c_str());
    rmdir(folder);
}

TEST(ArgumentPath, UrisDecodedRelativeNamesJoined) {
    // A percent sign without two hex digits after it is kept as text, but a %00 leaves the whole
    // URI undecoded. Dots are resolved by name: "../music/./a.mp3" from "/work" climbs to the root
    // and gives "/music/a.mp3".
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
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(PathFromArgument("a.mp3", "/work/"), "/work/a.mp3");
}

TEST(ArgumentPath, OnlyUrisOfAnotherSchemeOrHostAreRemote) {
    // A remote name needs a scheme followed by "://", so "a:b.mp3" and "://x" are local. A file
    // URI is local when its host is empty or localhost and its path can be decoded.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/a.mp3", true},
        {"HTTPS://example.com/a.mp3", true},
        {"rtsp://host/stream", true},
        {"file://otherhost/m/x.mp3", true},
        {"file:///m/x.mp3", false},
        {"file://localhost/m/x.mp3", false},
        {"file:///m/a%00b.mp3", true},  // no file's name holds a NUL
        {"/m/x.mp3", false},
        {"a:b.mp3", false},
        {"C:\\Music\\a.mp3", false},  // a drive letter is no scheme of ours
        {"://x", false},
    };
    for (const auto& [name, remote] : cases) EXPECT_EQ(IsRemoteUri(name), remote) << name;
}

TEST(PathParts, FolderNameStemAndExtension) {
    // With no slash the folder is ".", and with a slash at the end the name is empty. "/a.b.ogg"
    // splits at its last dot into "a.b" and "ogg".
    const struct {
        const char* Path;
        const char* Folder;
        const char* Name;
        const char* Stem;
        const char* Extension;
    } cases[] = {
        {"/x/y/a.mp3", "/x/y", "a.mp3", "a", "mp3"},
        {"a.MP3", ".", "a.MP3", "a", "MP3"},
        {"/a.b.ogg", "/", "a.b.ogg", "a.b", "ogg"},
        {"/x.d/readme", "/x.d", "readme", "readme", ""},  // a dot in the folder only
        {"/x/.hidden", "/x", ".hidden", ".hidden", ""},   // its only dot starts the name
        {"/x/.hidden.m3u", "/x", ".hidden.m3u", ".hidden", "m3u"},
        {"a.", ".", "a.", "a", ""},
        {"/x/", "/x", "", "", ""},
        {"", ".", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.Path), c.Folder) << c.Path;
        EXPECT_EQ(NameOf(c.Path), c.Name) << c.Path;
        EXPECT_EQ(StemOf(c.Path), c.Stem) << c.Path;
        EXPECT_EQ(ExtensionOf(c.Path), c.Extension) << c.Path;
    }
}

TEST(PathParts, ANameInAFolderHasOneSlashBetween) {
    EXPECT_EQ(PathIn("/x", "a"), "/x/a");
    EXPECT_EQ(PathIn("/x/", "a"), "/x/a");
    EXPECT_EQ(PathIn("/", "a"), "/a");
    EXPECT_EQ(PathIn(".", "a"), "./a");
    // Taking a path apart and joining it again gives the same path.
    EXPECT_EQ(PathIn(FolderOf("/x/y/a.mp3"), NameOf("/x/y/a.mp3")), "/x/y/a.mp3");
}
