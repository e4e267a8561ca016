/*
 * Checks the INI reading and writing of the profile functions on real files, with a fresh
 * temporary folder for each test or case. A typical test writes a text, calls the reader or
 * writer, then compares the value or the exact bytes left on disk, often with the folder's listing
 * to catch leftover temporary files. The later tests hold WriteStrings to the result of single
 * WriteString calls, then turn to modes, links, size limits, stale temporaries and whole-file
 * access. They share the default set of writes and a few helpers for listing, modes and file ages,
 * but no files.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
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
    // The lines end in CR LF, so the value of A has to lose its carriage return as well as its
    // blanks.
    std::string ini =
        dir.Write("a.ini",
                  "[S]\r\nA=  padded  \r\nB=\"quoted value\"\r\nC='single'\r\nD=\"half\r\n"
                  "E=\"\"\r\n; F=commented\r\n");
    EXPECT_EQ(GetString(ini, "S", "A", ""), "padded");
    EXPECT_EQ(GetString(ini, "S", "B", ""), "quoted value");
    EXPECT_EQ(GetString(ini, "S", "C", ""), "single");
    // A quote without its partner is part of the value and stays.
    EXPECT_EQ(GetString(ini, "S", "D", ""), "\"half");
    // A key that is present with an empty quoted value gives the empty text, not the default.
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
    // The digits before the first other character count, the rest is dropped.
    EXPECT_EQ(GetInt(ini, "S", "lead", 5), 12);
    // The low 32 bits of 99999999999 itself would be 1215752191, so -1 shows that the value was
    // clamped before it was cut.
    EXPECT_EQ(GetInt(ini, "S", "big", 5), -1);  // saturated, then the low 32 bits
}

TEST(Profile, ADirectoryOrAMissingFileGivesTheDefaults) {
    TempDir dir;
    // The folder's own path stands in for the file here.
    EXPECT_EQ(GetString(dir.Path, "S", "K", "dflt"), "dflt");
    EXPECT_EQ(GetString(dir.File("none.ini"), "S", "K", "dflt"), "dflt");
    EXPECT_EQ(GetInt(dir.File("none.ini"), "S", "K", 3), 3);
}

TEST(Profile, WritesKeepOtherSectionsKeysAndLines) {
    TempDir dir;
    std::string ini =
        dir.Write("a.ini", "; my comment\n[Music]\nFile=old\nExtra=keep\n\n[Other]\nX=1\n");
    // The key line is rewritten with the caller's spelling, so File=old becomes file=new, while
    // the section header keeps its own [Music].
    ASSERT_TRUE(WriteString(ini, "music", "file", "new"));
    // A new key goes after the last line of its section but before the blank line that parts it
    // from the next one.
    ASSERT_TRUE(WriteString(ini, "Music", "Volume", "50"));
    // A missing section is added at the end of the file, with a blank line before it.
    ASSERT_TRUE(WriteString(ini, "Shape", "Trace", "3"));
    EXPECT_EQ(
        dir.Read("a.ini"),
        "; my "
        "comment\n[Music]\nfile=new\nExtra=keep\nVolume=50\n\n[Other]\nX=1\n\n[Shape]\nTrace=3\n");
}

TEST(Profile, WritingCreatesTheFile) {
    TempDir dir;
    std::string ini = dir.File("new.ini");
    // An empty value still writes its line, and a section that begins the file gets no blank line
    // before it.
    ASSERT_TRUE(WriteString(ini, "Music", "File", ""));
    ASSERT_TRUE(WriteString(ini, "Music", "Auto Play", "1"));
    EXPECT_EQ(dir.Read("new.ini"), "[Music]\nFile=\nAuto Play=1\n");
    EXPECT_EQ(GetString(ini, "Music", "Auto Play", ""), "1");
}

TEST(Profile, ALineBreakInAValueIsRefusedAndInjectsNothing) {
    TempDir dir;
    std::string ini = dir.Write("a.ini", "[Music]\nFile=old.xm\n");
    // Written as it stands, this value would end its line early and add a second [Music] section
    // with a key of its own.
    EXPECT_FALSE(WriteString(ini, "Music", "File", "evil.xm\n[Music]\nVolume Music=0"));
    EXPECT_FALSE(WriteString(ini, "Music", "File", "a\rb"));
    // The section name is held to the same rule as the value.
    EXPECT_FALSE(WriteString(ini, "Mu\nsic", "File", "x"));
    EXPECT_EQ(dir.Read("a.ini"), "[Music]\nFile=old.xm\n");
}

// The update is refused by the disk in two ways: a folder that takes no new file, and
// a file-size limit that cuts the new text short after four bytes (which holds for
// root too, so this runs wherever the tests run). Either way the old file stays whole
// and no temporary file is left beside it.
bool WriteInChildWithSizeLimit(const std::string& ini, rlim_t bytes) {
    // The limit and the ignored signal hold for the whole process, and without privileges a
    // lowered hard limit cannot be raised again, so both are set in a child.
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        // The exit code carries the answer: 1 for written, 0 for refused, 2 for a limit that could
        // not be set. _exit skips the exit handlers and buffered output copied from the test
        // process.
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
        // Tries to change K to 2 under the given obstacle and returns whether the write claimed
        // success.
        std::function<bool(TempDir&, const std::string&)> Write;
    };
    std::vector<Case> cases = {
        {"a file-size limit of 4 bytes",
         [](TempDir&, const std::string& ini) { return WriteInChildWithSizeLimit(ini, 4); }},
    };
    // Root may write into any folder, so the read-only folder refuses only others.
    if (geteuid() != 0) {
        cases.push_back({"a read-only folder", [](TempDir& dir, const std::string& ini) {
                             // Taking away write permission on the folder stops new files from
                             // being made in it. The mode is put back before returning, so that
                             // the folder can be changed again afterwards.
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
        // Comparing the whole listing catches a temporary file under whatever name.
        EXPECT_EQ(EntriesOf(dir.Path), std::vector<std::string>{"a.ini"}) << c.What;
    }
}

TEST(Profile, AWriteIntoAMissingFolderFails) {
    TempDir dir;
    // The folders on the way to the file are not created for the caller.
    EXPECT_FALSE(WriteString(dir.File("no/such/a.ini"), "S", "K", "1"));
}

TEST(Profile, BinaryAndUnterminatedFilesNeverCrash) {
    TempDir dir;
    std::string bytes;
    // 7919 is odd, so its multiples run through all 256 byte values before repeating: 0, 239, 222
    // and so on, sixteen rounds in 4096 bytes. The content is the same on each run.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
    std::string ini = dir.Write("bin.ini", bytes);
    EXPECT_EQ(GetString(ini, "Music", "File", "d"), "d");
    std::string tail = dir.Write("tail.ini", "[S]\nK=last");
    EXPECT_EQ(GetString(tail, "S", "K", ""), "last");
    ASSERT_TRUE(WriteString(tail, "S", "K", "new"));
    // The last line had no line end, and replacing it adds none.
    EXPECT_EQ(dir.Read("tail.ini"), "[S]\nK=new");
    // The length 10 is spelled out because a string built from the pointer alone would stop at the
    // zero byte. The value read back is all three characters: a, the zero byte and b.
    std::string nul = dir.Write("nul.ini", std::string("[S]\nK=a\0b\n", 10));
    EXPECT_EQ(GetString(nul, "S", "K", "").size(), 3u);
}

TEST(Profile, LongValuesAreCutAt4095Characters) {
    TempDir dir;
    std::string ini = dir.Write("a.ini", "[S]\nK=" + std::string(5000, 'v') + "\n");
    EXPECT_EQ(GetString(ini, "S", "K", "").size(), 4095u);
}

TEST(Profile, AWriteLeavesNoTemporaryFileBehind) {
    TempDir dir;
    std::string ini = dir.File("a.ini");
    // The first write creates the file and the four after it update it, so both ways are covered.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteString(ini, "S", "K" + std::to_string(i), "v"));
    EXPECT_EQ(EntriesOf(dir.Path).size(), 1u);
}

// --- several keys written at once -------------------------------------------------------

namespace {

// What WriteSettings writes on a first run, in its order.
const std::vector<profile::KeyWrite> DefaultRun = {
    {"Music", "File", ""},          {"Music", "Auto Play", "1"},
    {"Music", "Enable Sound", "1"}, {"Music", "Volume Music", "100"},
    {"Common", "Show Stars", "1"},  {"Common", "Show Time", "1"},
    {"Common", "Show FPS", "1"},    {"Common", "Auto Hide", "1"},
    {"Shape", "Mode", "1"},         {"Shape", "Random Color", "1"},
    {"Shape", "Trace", "10"},
};

// Every entry under folder, subfolders' included, as paths from it.
std::vector<std::string> Tree(const std::string& folder) {
    // Links to files are listed by their own names. Directory order is unspecified, hence the sort
    // before comparing; the + 1 drops the slash after the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().string().substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    // Zeroed, so a path that cannot be examined gives mode 0. stat follows links, so for a link
    // this is the mode of its target.
    struct stat info {};
    stat(path.c_str(), &info);
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return info.st_mode & 07777;
}

}  // namespace

TEST(Profile, AllKeysAtOnceGiveTheBytesOfOneWriteAfterAnother) {
    // Each case runs the same writes twice, one call per key and all in one call, and expects
    // equal files. What a single write should produce is pinned by the tests above, not here.
    struct Case {
        const char* What;
        std::optional<std::string> Text;  // nothing: no file yet
        std::vector<profile::KeyWrite> Writes;
    };
    std::vector<profile::KeyWrite> withRefused = DefaultRun;
    // Placed right after the first write of the same key, so a refused value must neither replace
    // the good one nor stop the writes that follow.
    withRefused.insert(withRefused.begin() + 1, {"Music", "File", "a\nb"});
    // A closing bracket would end the section's header early and an equals sign would end the key
    // early, so neither name could be read back as written.
    withRefused.push_back({"Sha]pe", "Trace", "3"});
    withRefused.push_back({"Shape", "Tr=ace", "3"});
    const std::vector<Case> cases = {
        {"no file", std::nullopt, DefaultRun},
        {"an empty file", "", DefaultRun},
        {"a file of a run before",
         "[Music]\nFile=/m/a.xm\nAuto Play=0\nEnable Sound=1\n"
         "Volume Music=40\n\n[Common]\nShow Stars=0\nShow Time=1\n"
         "Show FPS=1\nAuto Hide=1\n\n[Shape]\nMode=0\nRandom Color=1\n"
         "Trace=3\n",
         DefaultRun},
        {"comments and foreign keys",
         "; written by hand\n[Music]\n; the file\nFile = old.xm\nOwn=keep\n\n; end\n", DefaultRun},
        {"duplicate keys and sections",
         "[Music]\nFile=1\nFile=2\n[Shape]\nTrace=1\n[Music]\nAuto Play=0\n", DefaultRun},
        {"names in odd case", "[mUSIC]\nfILE=x\nAUTO PLAY = 0\n[SHAPE]\nrandom color=0\n",
         DefaultRun},
        {"sections missing", "[Other]\nX=1", DefaultRun},
        {"CR LF line ends", "[Music]\r\nFile=a.xm\r\nVolume Music=5\r\n\r\n[Common]\r\n",
         DefaultRun},
        {"a last line without its end", "[Shape]\nTrace=1", DefaultRun},
        {"carriage returns left over", "[Music]\nFile=a\r\r\nX=y\r", DefaultRun},
        {"blank lines and a bare name", "\n\n[Common]\n\nShow FPS\n\n\n", DefaultRun},
        {"writes refused among them", "[Music]\nFile=keep\n", withRefused},
        {"a key written twice", "", {{"S", "K", "1"}, {"s", "k", "2"}, {"T", "K", "3"}}},
    };
    for (const Case& c : cases) {
        // A folder for each way of writing lets both files have the same name.
        TempDir one, all;
        const std::string byOne = one.File("v.ini"), byAll = all.File("v.ini");
        if (c.Text) {
            one.Write("v.ini", *c.Text);
            all.Write("v.ini", *c.Text);
        }
        // In the loop the call stands before the && so that one refused write does not skip the
        // later ones. The result is true when every write succeeded, and WriteStrings must return
        // the same.
        bool eachWritten = true;
        for (const profile::KeyWrite& w : c.Writes)
            eachWritten = WriteString(byOne, w.Section, w.Key, w.Value) && eachWritten;
        EXPECT_EQ(profile::WriteStrings(byAll, c.Writes), eachWritten) << c.What;
        EXPECT_EQ(all.Read("v.ini"), one.Read("v.ini")) << c.What;
        EXPECT_EQ(ModeOf(byAll), ModeOf(byOne)) << c.What;
        EXPECT_EQ(EntriesOf(all.Path), std::vector<std::string>{"v.ini"}) << c.What;
    }
}

TEST(Profile, WritesThatChangeNothingLeaveTheFileUntouched) {
    TempDir dir;
    std::string ini = dir.Write("a.ini", "[S]\nK=1\n");
    struct stat before {};
    stat(ini.c_str(), &before);
    // Writing the value that is already there counts as success, even twice in one call.
    EXPECT_TRUE(profile::WriteStrings(ini, {{"S", "K", "1"}, {"S", "K", "1"}}));
    struct stat after {};
    stat(ini.c_str(), &after);
    // A file put in place by renaming would have another inode number, so an equal number shows
    // that nothing was replaced.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced by an equal one";
    // When its one write is refused, the call must not leave an empty file behind.
    EXPECT_FALSE(profile::WriteStrings(dir.File("new.ini"), {{"S", "K", "a\nb"}}));
    EXPECT_EQ(EntriesOf(dir.Path), std::vector<std::string>{"a.ini"})
        << "a refused write made a file";
}

// --- the file's mode, links and size ------------------------------------------------------

TEST(Profile, ModesLinksAndSizesDecideWhatAWriteReplaces) {
    // Both texts are 8 bytes long, so an update does not change the file's size; the case at the
    // size limit relies on that.
    const std::string old = "[S]\nK=1\n", updated = "[S]\nK=2\n";
    struct Case {
        const char* What;
        // Sets the INI up in dir; returns the name to write through.
        std::function<std::string(TempDir&)> Make;
        // What WriteString must return. When false, the text has to stay as it was.
        bool Written;
        // Where the text is read back afterwards, and what must still be a link.
        std::string TextAt;
        // Paths that must still be links after the write, so the update has to go to the target
        // and not replace the link.
        std::vector<std::string> Links;
        // The mode expected at TextAt after the write; not looked at when TextAt is empty.
        mode_t Mode;
    };
    auto file = [&](mode_t mode) {
        // Captures by copy because mode is a parameter of the outer lambda and is gone by the time
        // the case runs.
        return [=](TempDir& dir) {
            std::string ini = dir.Write("a.ini", old);
            chmod(ini.c_str(), mode);
            return ini;
        };
    };
    // The read-only cases make no exception for root, whom the system would let write. Renaming a
    // new file over the old one needs permission on the folder alone, so the file's own mode has
    // to be looked at for the refusal.
    const std::vector<Case> cases = {
        {"a file of mode 0644", file(0644), true, "a.ini", {}, 0644},
        {"a file of mode 0600 keeps it", file(0600), true, "a.ini", {}, 0600},
        {"a file of mode 0640 keeps it", file(0640), true, "a.ini", {}, 0640},
        {"a read-only file (0444)", file(0444), false, "a.ini", {}, 0444},
        {"a file nobody may touch (0000)", file(0000), false, "a.ini", {}, 0000},
        {"a link to a file in another folder",
         [&](TempDir& dir) {
             std::filesystem::create_directory(dir.File("real"));
             chmod(dir.Write("real/t.ini", old).c_str(), 0600);
             // An absolute link: the new text must land in real/t.ini, which also keeps its mode
             // 0600.
             std::filesystem::create_symlink(dir.File("real/t.ini"), dir.File("a.ini"));
             return dir.File("a.ini");
         },
         true,
         "real/t.ini",
         {"a.ini"},
         0600},
        {"a chain of relative links",
         [&](TempDir& dir) {
             std::filesystem::create_directory(dir.File("real"));
             dir.Write("real/t.ini", old);
             // A relative link counts from the folder it lies in, so u.ini leads to real/t.ini,
             // not to a t.ini beside a.ini. The whole chain is a.ini, real/u.ini, real/t.ini.
             std::filesystem::create_symlink("t.ini", dir.File("real/u.ini"));
             std::filesystem::create_symlink("real/u.ini", dir.File("a.ini"));
             return dir.File("a.ini");
         },
         true,
         "real/t.ini",
         {"a.ini", "real/u.ini"},
         0644},
        {"a link to a file not there yet",
         [&](TempDir& dir) {
             // The target does not exist, so the write has to create made.ini and leave the link
             // pointing to it.
             std::filesystem::create_symlink("made.ini", dir.File("a.ini"));
             return dir.File("a.ini");
         },
         true,
         "made.ini",
         {"a.ini"},
         0644},
        {"a link to a read-only file",
         [&](TempDir& dir) {
             // The link leads to a file of mode 0444, and that mode decides: the write is refused
             // as if the file had been named directly.
             chmod(dir.Write("t.ini", old).c_str(), 0444);
             std::filesystem::create_symlink("t.ini", dir.File("a.ini"));
             return dir.File("a.ini");
         },
         false,
         "t.ini",
         {"a.ini"},
         0444},
        {"a loop of links",
         [&](TempDir& dir) {
             // The two links point at each other, so there is no file to read or write. TextAt is
             // empty and the text and mode checks are skipped.
             std::filesystem::create_symlink("b.ini", dir.File("a.ini"));
             std::filesystem::create_symlink("a.ini", dir.File("b.ini"));
             return dir.File("a.ini");
         },
         false,
         "",
         {"a.ini", "b.ini"},
         0},
        {"a file of the largest size read",
         [&](TempDir& dir) {
             // 8 bytes of text, MaxFileSize - 9 semicolons and a line end make exactly MaxFileSize
             // bytes, which must still be accepted.
             return dir.Write("a.ini",
                              old + std::string(profile::MaxFileSize - old.size() - 1, ';') + "\n");
         },
         true,
         "a.ini",
         {},
         0644},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string ini = c.Make(dir);
        const std::vector<std::string> before = Tree(dir.Path);
        const std::string oldText = c.TextAt.empty() ? "" : dir.Read(c.TextAt);
        EXPECT_EQ(WriteString(ini, "S", "K", "2"), c.Written) << c.What;
        if (!c.TextAt.empty()) {
            // For a successful write only the start is compared, because the largest file carries
            // its filler after it.
            const std::string text = dir.Read(c.TextAt);
            if (c.Written)
                EXPECT_EQ(text.substr(0, updated.size()), updated) << c.What;
            else
                EXPECT_EQ(text, oldText) << c.What;
            EXPECT_EQ(ModeOf(dir.File(c.TextAt)), c.Mode) << c.What;
        }
        // is_symlink looks at the link itself without following it, so it also works for the loop.
        for (const std::string& link : c.Links)
            EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link))) << c.What << ": " << link;
        // Nothing left beside the file or its target (a target once missing is made).
        std::vector<std::string> expected = before;
        if (c.TextAt == "made.ini") expected.push_back("made.ini");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Tree(dir.Path), expected) << c.What;
    }
}

TEST(Profile, AnOversizedFileIsSaidOnceAndNeitherReadNorReplaced) {
    TempDir dir;
    std::string ini =
        dir.Write("big.ini", "[S]\nK=1\n" + std::string(profile::MaxFileSize + 10, ';'));
    // The capture spans all four calls, and the comparison below is with a single message: the
    // three calls after the first must be silent.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetString(ini, "S", "K", "d"), "d");
    EXPECT_EQ(GetInt(ini, "S", "K", 7), 7);
    EXPECT_FALSE(WriteString(ini, "S", "K", "2"));
    EXPECT_FALSE(profile::WriteStrings(ini, DefaultRun));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "veltra: " + ini + ": larger than 16 MB, neither read nor written\n");
    struct stat info {};
    stat(ini.c_str(), &info);
    // 8 bytes of text plus MaxFileSize + 10 of filler: the size is unchanged after both refused
    // writes.
    EXPECT_EQ(static_cast<size_t>(info.st_size), profile::MaxFileSize + 18);
    EXPECT_EQ(EntriesOf(dir.Path), std::vector<std::string>{"big.ini"});
}

// A file last changed that many seconds ago.
void Age(const std::string& path, int seconds) {
    namespace fs = std::filesystem;
    // A negative number of seconds gives a time in the future.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST(Profile, StaleTemporaryFilesOfOurOwnAreRemovedAndNothingElse) {
    TempDir dir;
    const std::string ini = dir.Write("v.ini", "[S]\nK=1\n");
    // The names removed are a dot, the file's name, a dot and six letters or digits. These are 61
    // seconds old and must go, while the one of 50 seconds below must stay, so the age limit lies
    // between the two.
    for (const char* name : {".v.ini.AbC123", ".v.ini.zzzzzz", ".v.ini.000000"})
        Age(dir.Write(name, ""), 61);
    // Names of another file, of another length or with other characters stay.
    for (const char* name : {".w.ini.AbC123", ".v.ini.AbC12", ".v.ini.AbC1234", ".v.ini.AbC-12",
                             "v.ini.AbC123", ".v.ini.bak"})
        Age(dir.Write(name, ""), 3600);
    // A young one is another running player's write, not yet renamed; so is one from the
    // future of a clock set back.
    dir.Write(".v.ini.Now123", "");
    Age(dir.Write(".v.ini.Min059", ""), 50);
    Age(dir.Write(".v.ini.Fut123", ""), -3600);
    std::filesystem::create_directory(dir.File(".v.ini.Dir123"));
    std::filesystem::create_symlink(ini, dir.File(".v.ini.Lnk123"));
    // Listed in byte order, capitals before small letters, because the listing is compared entry
    // by entry.
    std::vector<std::string> kept = {".v.ini.AbC-12", ".v.ini.AbC12",  ".v.ini.AbC1234",
                                     ".v.ini.Dir123", ".v.ini.Fut123", ".v.ini.Lnk123",
                                     ".v.ini.Min059", ".v.ini.Now123", ".v.ini.bak",
                                     ".w.ini.AbC123", "v.ini",         "v.ini.AbC123"};
    // Root can give one to another user, whose file it is then.
    if (geteuid() == 0) {
        const std::string others = dir.Write(".v.ini.Oth123", "");
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
        // Made an hour old, so that its owner and not its age is the reason it stays.
        Age(others, 3600);
        kept.push_back(".v.ini.Oth123");
        std::sort(kept.begin(), kept.end());
    }
    profile::RemoveStaleTemporaries(ini);
    EXPECT_EQ(EntriesOf(dir.Path), kept);

    // Behind a link they lie beside the target.
    TempDir linked;
    std::filesystem::create_directory(linked.File("real"));
    linked.Write("real/t.ini", "");
    Age(linked.Write("real/.t.ini.Qwe123", ""), 3600);
    // Carries the link's name and lies beside the link, so it must stay; the one in real carries
    // the target's name and must go.
    Age(linked.Write(".a.ini.Qwe123", ""), 3600);
    std::filesystem::create_symlink("real/t.ini", linked.File("a.ini"));
    profile::RemoveStaleTemporaries(linked.File("a.ini"));
    EXPECT_EQ(EntriesOf(linked.File("real")), std::vector<std::string>{"t.ini"});
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(EntriesOf(linked.Path), (std::vector<std::string>{".a.ini.Qwe123", "a.ini", "real"}));
}

TEST(Profile, AWholeFileIsReadOnlyFromARegularFile) {
    TempDir dir;
    EXPECT_EQ(profile::ReadFile(dir.Write("a.m3u8", "#EXTM3U\n/a.wav\n")), "#EXTM3U\n/a.wav\n");
    // An empty file gives an empty text, which callers can tell from the nullopt of a file that
    // cannot be read.
    EXPECT_EQ(profile::ReadFile(dir.Write("empty", "")), "");
    EXPECT_EQ(profile::ReadFile(dir.File("missing")), std::nullopt);
    EXPECT_EQ(profile::ReadFile(dir.Path), std::nullopt);
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(profile::ReadFile(dir.File("fifo")), std::nullopt) << "never waited on";
}

TEST(Profile, AWholeFileIsReplacedKeepingItsMode) {
    TempDir dir;
    const std::string file = dir.Write("queue.m3u8", "old");
    chmod(file.c_str(), 0600);
    // The content is taken as it is, with no INI rules: the old text is gone entirely, but the
    // mode 0600 set above has to survive.
    ASSERT_TRUE(profile::WriteFile(file, "new text\n"));
    EXPECT_EQ(dir.Read("queue.m3u8"), "new text\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(profile::WriteFile(dir.File("no/such/folder/q.m3u8"), "x"));
    // The one entry is queue.m3u8; the failed write has made neither a file nor the missing
    // folders.
    EXPECT_EQ(EntriesOf(dir.Path).size(), 1u) << "no temporary file left behind";
}
