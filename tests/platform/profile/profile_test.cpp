#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

using profile::GetInt;
using profile::GetString;
using profile::WriteString;

TEST(Profile, NamesMatchWithoutRegardToCase) {
    TempDir dir;
    std::string ini = dir.Write("a.ini", "[MUSIC]\nfile = song.xm\n");
    EXPECT_EQ(GetString(ini, "Music", "File", "none"), "song.xm");
    EXPECT_EQ(GetString(ini, "music", "FILE", "none"), "song.xm");
}

TEST(Profile, ValuesLoseBlanksAndMatchingQuotes) {
    TempDir dir;
    std::string ini =
        dir.Write("a.ini",
                  "[S]\r\nA=  padded  \r\nB=\"quoted value\"\r\nC='single'\r\nD=\"half\r\n"
                  "E=\"\"\r\n; F=commented\r\n");
    EXPECT_EQ(GetString(ini, "S", "A", ""), "padded");
    EXPECT_EQ(GetString(ini, "S", "B", ""), "quoted value");
    EXPECT_EQ(GetString(ini, "S", "C", ""), "single");
    EXPECT_EQ(GetString(ini, "S", "D", ""), "\"half");
    EXPECT_EQ(GetString(ini, "S", "E", "x"), "");
    EXPECT_EQ(GetString(ini, "S", "F", "missing"), "missing");
}

TEST(Profile, IntegersFollowTheProfileReader) {
    TempDir dir;
    std::string ini =
        dir.Write("a.ini", "[S]\nabc=abc\nempty=\nnum=42\nneg=-7\nlead=12xy\nbig=99999999999\n");
    EXPECT_EQ(GetInt(ini, "S", "abc", 5), 0);    // present but not a number
    EXPECT_EQ(GetInt(ini, "S", "empty", 5), 5);  // empty gives the default
    EXPECT_EQ(GetInt(ini, "S", "missing", 5), 5);
    EXPECT_EQ(GetInt(ini, "S", "num", 5), 42);
    EXPECT_EQ(GetInt(ini, "S", "neg", 5), -7);
    EXPECT_EQ(GetInt(ini, "S", "lead", 5), 12);
    EXPECT_EQ(GetInt(ini, "S", "big", 5), -1);  // saturated, then the low 32 bits
}

TEST(Profile, ADirectoryOrAMissingFileGivesTheDefaults) {
    TempDir dir;
    EXPECT_EQ(GetString(dir.Path, "S", "K", "dflt"), "dflt");
    EXPECT_EQ(GetString(dir.File("none.ini"), "S", "K", "dflt"), "dflt");
    EXPECT_EQ(GetInt(dir.File("none.ini"), "S", "K", 3), 3);
}

TEST(Profile, WritesKeepOtherSectionsKeysAndLines) {
    TempDir dir;
    std::string ini =
        dir.Write("a.ini", "; my comment\n[Music]\nFile=old\nExtra=keep\n\n[Other]\nX=1\n");
    ASSERT_TRUE(WriteString(ini, "music", "file", "new"));
    ASSERT_TRUE(WriteString(ini, "Music", "Volume", "50"));
    ASSERT_TRUE(WriteString(ini, "Shape", "Trace", "3"));
    EXPECT_EQ(
        dir.Read("a.ini"),
        "; my "
        "comment\n[Music]\nfile=new\nExtra=keep\nVolume=50\n\n[Other]\nX=1\n\n[Shape]\nTrace=3\n");
}

TEST(Profile, WritingCreatesTheFile) {
    TempDir dir;
    std::string ini = dir.File("new.ini");
    ASSERT_TRUE(WriteString(ini, "Music", "File", ""));
    ASSERT_TRUE(WriteString(ini, "Music", "Auto Play", "1"));
    EXPECT_EQ(dir.Read("new.ini"), "[Music]\nFile=\nAuto Play=1\n");
    EXPECT_EQ(GetString(ini, "Music", "Auto Play", ""), "1");
}

TEST(Profile, ALineBreakInAValueIsRefusedAndInjectsNothing) {
    TempDir dir;
    std::string ini = dir.Write("a.ini", "[Music]\nFile=old.xm\n");
    EXPECT_FALSE(WriteString(ini, "Music", "File", "evil.xm\n[Music]\nVolume Music=0"));
    EXPECT_FALSE(WriteString(ini, "Music", "File", "a\rb"));
    EXPECT_FALSE(WriteString(ini, "Mu\nsic", "File", "x"));
    EXPECT_EQ(dir.Read("a.ini"), "[Music]\nFile=old.xm\n");
}

// The update is refused by the disk in two ways: a folder that takes no new file, and
// a file-size limit that cuts the new text short after four bytes (which holds for
// root too, so this runs wherever the tests run). Either way the old file stays whole
// and no temporary file is left beside it.
bool WriteInChildWithSizeLimit(const std::string& ini, rlim_t bytes) {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        _exit(WriteString(ini, "S", "K", "2") ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the limit could not be set";
    return WEXITSTATUS(status) == 1;
}

TEST(Profile, AWriteTheDiskRefusesLeavesTheOldFileWhole) {
    struct Case {
        const char* What;
        std::function<bool(TempDir&, const std::string&)> Write;
    };
    std::vector<Case> cases = {
        {"a file-size limit of 4 bytes",
         [](TempDir&, const std::string& ini) { return WriteInChildWithSizeLimit(ini, 4); }},
    };
    // Root may write into any folder, so the read-only folder refuses only others.
    if (geteuid() != 0) {
        cases.push_back({"a read-only folder", [](TempDir& dir, const std::string& ini) {
                             chmod(dir.Path.c_str(), 0555);
                             bool written = WriteString(ini, "S", "K", "2");
                             chmod(dir.Path.c_str(), 0755);
                             return written;
                         }});
    }
    for (const Case& c : cases) {
        TempDir dir;
        std::string ini = dir.Write("a.ini", "[S]\nK=1\n");
        EXPECT_FALSE(c.Write(dir, ini)) << c.What;
        EXPECT_EQ(dir.Read("a.ini"), "[S]\nK=1\n") << c.What;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"a.ini"}) << c.What;
    }
}

TEST(Profile, AWriteIntoAMissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(WriteString(dir.File("no/such/a.ini"), "S", "K", "1"));
}

TEST(Profile, BinaryAndUnterminatedFilesNeverCrash) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
    std::string ini = dir.Write("bin.ini", bytes);
    EXPECT_EQ(GetString(ini, "Music", "File", "d"), "d");
    std::string tail = dir.Write("tail.ini", "[S]\nK=last");
    EXPECT_EQ(GetString(tail, "S", "K", ""), "last");
    ASSERT_TRUE(WriteString(tail, "S", "K", "new"));
    EXPECT_EQ(dir.Read("tail.ini"), "[S]\nK=new");
    std::string nul = dir.Write("nul.ini", std::string("[S]\nK=a\0b\n", 10));
    EXPECT_EQ(GetString(nul, "S", "K", "").size(), 3u);
}

TEST(Profile, AnOversizedFileReadsAsMissingAndIsNeverRewritten) {
    TempDir dir;
    std::string ini =
        dir.Write("big.ini", "[S]\nK=1\n" + std::string(profile::MaxFileSize + 10, ';'));
    EXPECT_EQ(GetString(ini, "S", "K", "d"), "d");
    EXPECT_FALSE(WriteString(ini, "S", "K", "2"));
    struct stat info {};
    stat(ini.c_str(), &info);
    EXPECT_EQ(static_cast<size_t>(info.st_size), profile::MaxFileSize + 18);
}

TEST(Profile, LongValuesAreCutAt4095Characters) {
    TempDir dir;
    std::string ini = dir.Write("a.ini", "[S]\nK=" + std::string(5000, 'v') + "\n");
    EXPECT_EQ(GetString(ini, "S", "K", "").size(), 4095u);
}

TEST(Profile, AWriteLeavesNoTemporaryFileBehind) {
    TempDir dir;
    std::string ini = dir.File("a.ini");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteString(ini, "S", "K" + std::to_string(i), "v"));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Profile, AWholeFileIsReadOnlyFromARegularFileOfItsSize) {
    TempDir dir;
    EXPECT_EQ(profile::ReadFile(dir.Write("a.m3u8", "#EXTM3U\n/a.wav\n")), "#EXTM3U\n/a.wav\n");
    EXPECT_EQ(profile::ReadFile(dir.Write("empty", "")), "");
    EXPECT_EQ(profile::ReadFile(dir.Write("big", std::string(11, 'x')), 10), std::nullopt);
    EXPECT_EQ(profile::ReadFile(dir.File("missing")), std::nullopt);
    EXPECT_EQ(profile::ReadFile(dir.Path), std::nullopt);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(profile::ReadFile(dir.File("fifo")), std::nullopt) << "never waited on";
}

TEST(Profile, AWholeFileIsReplacedKeepingItsMode) {
    TempDir dir;
    const std::string file = dir.Write("queue.m3u8", "old");
    chmod(file.c_str(), 0600);
    ASSERT_TRUE(profile::WriteFile(file, "new text\n"));
    EXPECT_EQ(dir.Read("queue.m3u8"), "new text\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(profile::WriteFile(dir.File("no/such/folder/q.m3u8"), "x"));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}
