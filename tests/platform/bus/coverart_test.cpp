// A track's cover as a file the desktop can show: the embedded picture written once into
// the private covers folder, named by its bytes; else a cover or folder picture beside it.
#include "platform/bus/coverart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/env_override.h"
#include "tests/support/tempdir.h"

namespace {

const std::string Jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\0\x10JFIF\0", 7);
const std::string Png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest";

mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

std::string Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

TEST(CoverArt, AnEmbeddedCoverIsWrittenOnceNamedByItsBytesForTheUserAlone) {
    TempDir cache;
    const std::string folder = cache.File("veltra/covers");
    const std::string path = bus::CachedCover(Jpeg, "image/jpeg", folder);
    ASSERT_FALSE(path.empty());
    // SHA-256 of the bytes, in hex, and the picture's own extension.
    EXPECT_EQ(path.substr(0, folder.size() + 1), folder + "/");
    EXPECT_EQ(Name(path).size(), 64u + 4u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".jpg");
    EXPECT_EQ(cache.Read("veltra/covers/" + Name(path)), Jpeg);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(cache.File("veltra")), 0700u);

    // Asked again, the file there is the answer: it is not written a second time.
    cache.Write("veltra/covers/" + Name(path), "kept");
    EXPECT_EQ(bus::CachedCover(Jpeg, "image/jpeg", folder), path);
    EXPECT_EQ(cache.Read("veltra/covers/" + Name(path)), "kept");
    // Other bytes, another name; nothing else is left in the folder (no temporary file).
    const std::string other = bus::CachedCover(Png, "image/png", folder);
    EXPECT_NE(other, path);
    EXPECT_EQ(EntriesOf(folder).size(), 2u);
}

TEST(CoverArt, TheFilesExtensionIsThePicturesTypesAndOtherTypesAreNoCover) {
    TempDir cache;
    struct Case {
        std::string Mime;
        std::string Extension;  // empty: no picture, nothing written
    };
    const Case cases[] = {
        {"image/jpeg", ".jpg"}, {"image/PNG", ".png"},
        {"image/gif", ".gif"},  {"image/webp", ".webp"},
        {"image/bmp", ".bmp"},  {"image/jpg", ".jpg"},
        {"text/plain", ""},     {"", ""},
    };
    for (const Case& c : cases) {
        const std::string path = bus::CachedCover("bytes of " + c.Mime, c.Mime, cache.Path);
        if (c.Extension.empty()) {
            EXPECT_EQ(path, "") << c.Mime;
        } else {
            ASSERT_GE(path.size(), c.Extension.size()) << c.Mime;
            EXPECT_EQ(path.substr(path.size() - c.Extension.size()), c.Extension) << c.Mime;
        }
    }
    EXPECT_EQ(bus::CachedCover("", "image/jpeg", cache.Path), "") << "no bytes, no picture";
}

TEST(CoverArt, APictureBesideTheTrackIsFoundByItsNameInAnyCase) {
    struct Case {
        std::vector<std::string> Files;
        std::string Found;
    };
    const Case cases[] = {
        {{"Folder.JPG", "cover.png"}, "cover.png"},  // cover before folder
        {{"folder.jpg"}, "folder.jpg"},
        {{"COVER.JPEG", "cover.gif"}, "COVER.JPEG"},
        {{"cover.txt", "front.jpg", "covers.jpg", "my cover.jpg"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TempDir album;
        for (const std::string& name : c.Files) album.Write(name, Png);
        const std::string track = album.Write("01 song.mp3", "music");
        EXPECT_EQ(bus::CoverBeside(track), c.Found.empty() ? "" : album.File(c.Found))
            << c.Files.size();
    }
    TempDir album;
    std::filesystem::create_directory(album.File("cover.jpg"));  // a folder is no picture
    EXPECT_EQ(bus::CoverBeside(album.File("song.mp3")), "");
    EXPECT_EQ(bus::CoverBeside("/no/such/folder/song.mp3"), "");
}

TEST(CoverArt, TheEmbeddedCoverGoesIntoTheUsersCacheAndWinsOverTheOneBeside) {
    TempDir home;
    std::optional<EnvOverride> cache;
    cache.emplace("XDG_CACHE_HOME", home.File("cache"));
    TempDir album;
    album.Write("cover.jpg", Jpeg);
    const std::string track = album.Write("song.mp3", "music");
    const std::string embedded = bus::CoverArtPath(track, Png, "image/png");
    EXPECT_EQ(embedded.substr(0, home.File("cache/veltra/covers/").size()),
              home.File("cache/veltra/covers/"));
    EXPECT_EQ(bus::CoverArtPath(track, "", ""), album.File("cover.jpg"));
    EXPECT_EQ(bus::CoverArtPath(track, "not a picture", ""), album.File("cover.jpg"))
        << "bytes the tags gave no picture type";
    // The cache is the settings' rule's: a relative $XDG_CACHE_HOME is ignored for
    // $HOME/.cache, as it is for the config and state folders.
    cache.emplace("XDG_CACHE_HOME", "relative/cache");
    const std::string ownHome = home.File("home");
    const EnvOverride homeFolder("HOME", ownHome);
    const std::string underHome = bus::CoverArtPath(track, Png, "image/png");
    EXPECT_EQ(underHome.substr(0, (ownHome + "/.cache/veltra/covers/").size()),
              ownHome + "/.cache/veltra/covers/");
}
