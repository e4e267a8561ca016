/*
 * Checks how the settings are read from an INI file, brought into range and written back, down to
 * the exact bytes of the file. The tests put a text into a temporary directory, let ReadSettings
 * fill the global Settings, check its fields, then let WriteSettings write to the same path and
 * compare the result as text. The path reaches both functions through the global IniFileName,
 * which the fixture sets. The Ini accessor has a FileName of its own, so a test that uses it
 * directly must first point it at the file.
 */
#include "settings/settingsfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/commons.h"
#include "settings/ini.h"
#include "settings/settingstable.h"
#include "tests/support/tempdir.h"

namespace {

// The text a write leaves when there was no file and nothing was changed. An empty file name still
// gets its bare "File=" line, and one blank line parts the sections. Listen and Scale are absent
// because they are written only once used. It is compared byte for byte, so a change of key order,
// spelling or spacing in the writer has to be made here too.
const char* const DefaultFile =
    "[Music]\nFile=\nAuto Play=1\nEnable Sound=1\nVolume Music=100\n\n"
    "[Common]\nShow Stars=1\nShow Time=1\nShow FPS=1\nAuto Hide=1\n\n"
    "[Shape]\nMode=1\nRandom Color=1\nTrace=10\n";

// Listen and Scale are checked here although DefaultFile does not name them: a file without their
// keys must read as false and 0.
void ExpectDefaults(const TSettings& s) {
    EXPECT_EQ(s.FileName, "");
    EXPECT_TRUE(s.AutoPlay);
    EXPECT_TRUE(s.EnableSound);
    EXPECT_EQ(s.VolumeMusic, 100);
    EXPECT_TRUE(s.ShowStars);
    EXPECT_TRUE(s.ShowTime);
    EXPECT_TRUE(s.ShowFPS);
    EXPECT_TRUE(s.AutoHide);
    EXPECT_TRUE(s.Mode);
    EXPECT_TRUE(s.RandomColor);
    EXPECT_EQ(s.Trace, 10);
    EXPECT_FALSE(s.Listen);
    EXPECT_EQ(s.Scale, 0);
}

// GoogleTest builds a new fixture for each test, so no file is carried over from one test to the
// next. Settings is global and does carry over, which is why the tests begin with a read or set
// the fields they need.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { IniFileName = Dir.File("veltra.ini"); }
    TempDir Dir;
};

}  // namespace

TEST_F(SettingsFile, NoFileGivesDefaultsAndWritesAllElevenKeysInOrder) {
    // A leftover value that must not survive. With no file, ReadSettings has to put 10 back over
    // this 3 instead of leaving the field alone.
    Settings.Trace = 3;
    ReadSettings();
    ExpectDefaults(Settings);
    WriteSettings();
    EXPECT_EQ(Dir.Read("veltra.ini"), DefaultFile);
}

TEST_F(SettingsFile, OnlyTraceInShapeLeavesEverythingElseAtItsDefault) {
    Dir.Write("veltra.ini", "[Shape]\nTrace=3\n");
    ReadSettings();
    EXPECT_EQ(Settings.Trace, 3);
    // Put back to its default so that ExpectDefaults can judge the other twelve fields.
    Settings.Trace = 10;
    ExpectDefaults(Settings);
}

TEST_F(SettingsFile, ValuesAreReadAsThePlayerWroteThem) {
    // Section and key names in lower case must still be found, and the quotes around the path are
    // dropped. The flags are set to 0, the opposite of their defaults, so a key that was missed
    // would show up as true.
    Dir.Write(
        "veltra.ini",
        "[music]\nfile=\"/home/u/My Song.xm\"\nauto play=0\nEnable Sound=0\nVolume Music=abc\n"
        "[Common]\nShow Stars=0\nShow Time=0\nShow FPS=0\nAuto Hide=0\n"
        "[Shape]\nMode=0\nRandom Color=0\nTrace=25\n");
    ReadSettings();
    EXPECT_EQ(Settings.FileName, "/home/u/My Song.xm");
    EXPECT_FALSE(Settings.AutoPlay);
    EXPECT_FALSE(Settings.EnableSound);
    EXPECT_EQ(Settings.VolumeMusic, 0);  // letters read as 0
    EXPECT_FALSE(Settings.ShowStars);
    EXPECT_FALSE(Settings.ShowTime);
    EXPECT_FALSE(Settings.ShowFPS);
    EXPECT_FALSE(Settings.AutoHide);
    EXPECT_FALSE(Settings.Mode);  // points
    EXPECT_FALSE(Settings.RandomColor);
    EXPECT_EQ(Settings.Trace, 20);  // the nearest value in range
}

TEST_F(SettingsFile, ValuesOutOfRangeAreUsedAndWrittenBackAsTheNearestInRange) {
    struct Case {
        const char* Volume;
        const char* Trace;
        int32_t VolumeRead;
        int32_t TraceRead;
    };
    // The volume is held to 0..100 and the trace to 0..20. So 150 and 25 become 100 and 20, -20
    // and -1 become 0, the ends themselves pass, the largest signed 32-bit number still lands on
    // 100, and 57 and 7 go through unchanged.
    const Case cases[] = {
        {"150", "25", 100, 20}, {"-20", "-1", 0, 0},           {"100", "20", 100, 20},
        {"0", "0", 0, 0},       {"2147483647", "99", 100, 20}, {"57", "7", 57, 7},
    };
    for (const Case& c : cases) {
        Dir.Write("veltra.ini", std::string("[Music]\nVolume Music=") + c.Volume +
                                    "\n[Shape]\nTrace=" + c.Trace + "\n");
        ReadSettings();
        EXPECT_EQ(Settings.VolumeMusic, c.VolumeRead) << c.Volume;
        EXPECT_EQ(Settings.Trace, c.TraceRead) << c.Trace;
        WriteSettings();
        // The values are read back without ReadSettings, which would bring them into range again
        // and hide a wrong number in the file. The fallback -1 lies outside both ranges, so a
        // missing key cannot pass for a right one.
        Ini.FileName = IniFileName;
        EXPECT_EQ(Ini.ReadInteger("Music", "Volume Music", -1), c.VolumeRead) << c.Volume;
        EXPECT_EQ(Ini.ReadInteger("Shape", "Trace", -1), c.TraceRead) << c.Trace;
    }
}

TEST_F(SettingsFile, EmptyValuesGiveDefaults) {
    // A key with no text counts as not set: "Volume Music=" gives 100, whereas letters after the
    // sign give 0.
    Dir.Write("veltra.ini", "[Music]\nFile=\nVolume Music=\n[Shape]\nMode=\n");
    ReadSettings();
    ExpectDefaults(Settings);
}

TEST_F(SettingsFile, ADirectoryAtThePathGivesDefaults) {
    std::filesystem::create_directory(IniFileName);
    // The file inside makes the directory non-empty, and its Trace differs from the default, so it
    // would show if it were ever taken for the settings.
    Dir.Write("veltra.ini/x", "[Shape]\nTrace=1\n");
    ReadSettings();
    ExpectDefaults(Settings);
    WriteSettings();  // cannot replace a directory; nothing breaks
    EXPECT_TRUE(std::filesystem::is_directory(IniFileName));
}

TEST_F(SettingsFile, ARunWithoutChangesReadsBackTheSameValues) {
    Dir.Write("veltra.ini",
              "[Music]\nFile=/music/a.mod\nVolume Music=37\n[Shape]\nMode=0\nTrace=0\n");
    ReadSettings();
    // A copy, because the second ReadSettings fills the same global again.
    TSettings first = Settings;
    WriteSettings();
    std::string written = Dir.Read("veltra.ini");
    ReadSettings();
    EXPECT_EQ(Settings.FileName, first.FileName);
    EXPECT_EQ(Settings.VolumeMusic, 37);
    EXPECT_FALSE(Settings.Mode);
    EXPECT_EQ(Settings.Trace, 0);
    WriteSettings();
    // The first write added the keys the input lacked, so the comparison is between the first and
    // the second written text, not with the input. A second run must change nothing.
    EXPECT_EQ(Dir.Read("veltra.ini"), written);
}

// The listening mode's key comes after the other sections, and only once the mode was
// used: a file that never had it and a player that never listened keep the eleven keys.
TEST_F(SettingsFile, ListenIsWrittenInItsOwnSectionOnlyOnceTheModeWasUsed) {
    // Starts with a line break because DefaultFile ends in just one; together they make the blank
    // line between sections.
    const std::string desktop = "\n[Desktop]\nListen=";
    struct Case {
        const char* Name;
        std::string Before;  // the file at start-up; empty: none
        bool ReadAs;
        bool ListenAtExit;
        std::string After;
    };
    // Once the key is in the file it stays, with 0 when the mode is off; a mode that is off adds
    // no key of its own. In the last row the hand-written section keeps its place at the top and
    // its lower-case name, while the key is respelled as "Listen" and the missing sections follow
    // after it.
    const Case cases[] = {
        {"never used", "", false, false, DefaultFile},
        {"turned on", "", false, true, DefaultFile + desktop + "1\n"},
        {"on, turned off", DefaultFile + desktop + "1\n", true, false,
         DefaultFile + desktop + "0\n"},
        {"off, left off", DefaultFile + desktop + "0\n", false, false,
         DefaultFile + desktop + "0\n"},
        {"on, left on", DefaultFile + desktop + "1\n", true, true, DefaultFile + desktop + "1\n"},
        {"written by hand, lower case", "[desktop]\nlisten=1\n", true, true,
         "[desktop]\nListen=1\n\n[Music]\nFile=\nAuto Play=1\nEnable Sound=1\n"
         "Volume Music=100\n\n[Common]\nShow Stars=1\nShow Time=1\nShow FPS=1\n"
         "Auto Hide=1\n\n[Shape]\nMode=1\nRandom Color=1\nTrace=10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rows share one directory, so the file the previous row wrote has to go first. When
        // there is none, remove simply returns false.
        std::filesystem::remove(IniFileName);
        if (!c.Before.empty()) Dir.Write("veltra.ini", c.Before);
        ReadSettings();
        EXPECT_EQ(Settings.Listen, c.ReadAs);
        Settings.Listen = c.ListenAtExit;
        WriteSettings();
        EXPECT_EQ(Dir.Read("veltra.ini"), c.After);
    }
}

// The display scale is forced only by hand, in the file: a file without it stays without,
// a scale written there stays, beyond the range it becomes the nearest end of it.
TEST_F(SettingsFile, TheScaleIsKeptOnlyWhereTheFileHoldsIt) {
    const std::string desktop = "\n[Desktop]\nScale=";
    struct Case {
        const char* Name;
        std::string Before;  // the file at start-up; empty: none
        int32_t ReadAs;
        std::string After;
    };
    // The scale is held to 0..4: 9 becomes 4 and -3 becomes 0. A 0 equals the default but is still
    // written where the key was present. Beside Listen, both keys keep their lines.
    const Case cases[] = {
        {"never set", "", 0, DefaultFile},
        {"forced to 2", DefaultFile + desktop + "2\n", 2, DefaultFile + desktop + "2\n"},
        {"back to the desktop's", DefaultFile + desktop + "0\n", 0, DefaultFile + desktop + "0\n"},
        {"beyond the largest", DefaultFile + desktop + "9\n", 4, DefaultFile + desktop + "4\n"},
        {"below nothing", DefaultFile + desktop + "-3\n", 0, DefaultFile + desktop + "0\n"},
        {"beside the listening mode", std::string(DefaultFile) + "\n[Desktop]\nListen=1\nScale=3\n",
         3, std::string(DefaultFile) + "\n[Desktop]\nListen=1\nScale=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(IniFileName);
        if (!c.Before.empty()) Dir.Write("veltra.ini", c.Before);
        ReadSettings();
        EXPECT_EQ(Settings.Scale, c.ReadAs);
        // Nothing is changed between the read and the write, so the number in the file is the one
        // the read brought into range.
        WriteSettings();
        EXPECT_EQ(Dir.Read("veltra.ini"), c.After);
    }
}

TEST_F(SettingsFile, AFileNameWithALineBreakKeepsThePreviousName) {
    Dir.Write("veltra.ini", "[Music]\nFile=/music/old.xm\n");
    ReadSettings();
    // Written as it stands, this name would spill into the file as a second [Shape] section with
    // its own Trace. The write has to refuse it and leave the old line.
    Settings.FileName = "/music/new\n[Shape]\nTrace=0.xm";
    Settings.Trace = 7;
    WriteSettings();
    ReadSettings();
    EXPECT_EQ(Settings.FileName, "/music/old.xm");
    // Refusing the name must not hold up the other keys, and the Trace=0 inside the name must not
    // have reached the file.
    EXPECT_EQ(Settings.Trace, 7);
}

TEST_F(SettingsFile, BooleansKeepTheLowEightBitsOfTheNumber) {
    // 256 is 0x100, whose low eight bits are 0, so it reads as false. 2 keeps a bit there, and -1
    // keeps all eight, so both read as true.
    Dir.Write("veltra.ini", "[Common]\nShow Stars=256\nShow Time=2\nShow FPS=-1\n");
    ReadSettings();
    EXPECT_FALSE(Settings.ShowStars);
    EXPECT_TRUE(Settings.ShowTime);
    EXPECT_TRUE(Settings.ShowFPS);
}

TEST_F(SettingsFile, IniReadStringKeepsTheValueWhenTheFetchedTextIsEmpty) {
    Dir.Write("veltra.ini", "[Music]\nFile=/music/a.xm\nEmpty=\nQuoted=\"/music/b c.xm\"\n");
    Ini.FileName = IniFileName;
    struct Case {
        const char* Key;
        const char* Fallback;
        const char* Expected;
    };
    const Case cases[] = {
        {"File", "", "/music/a.xm"},          // the key's text replaces the value
        {"FILE", "", "/music/a.xm"},          // names match without regard to case
        {"Quoted", "", "/music/b c.xm"},      // quotes are dropped
        {"Empty", "", "kept"},                // an empty text leaves the value alone
        {"Empty", "fallback", "kept"},        // a present key does not take the fallback
        {"Missing", "", "kept"},              // missing with an empty fallback: kept
        {"Missing", "fallback", "fallback"},  // missing: the fallback is the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key << " / " << c.Fallback);
        // A new value for each row, since ReadString changes it in place and the next row has to
        // start from "kept" again.
        std::string value = "kept";
        Ini.ReadString("Music", c.Key, c.Fallback, value);
        EXPECT_EQ(value, c.Expected);
    }
}

TEST_F(SettingsFile, IniWritesPlainDecimalsAndFlagsAndKeepsOtherLines) {
    Dir.Write("veltra.ini", "; notes\n[Other]\nKey=x\n[Shape]\nTrace=10\n");
    Ini.FileName = IniFileName;
    // The accessor writes the number as given; the range of 0..20 is applied by the settings code,
    // not here.
    Ini.WriteInteger("Shape", "Trace", -7);
    Ini.WriteBool("Shape", "Mode", false);
    Ini.WriteBool("Common", "Show FPS", true);
    // A known key is changed on its own line, a new key goes after the last one of its section,
    // and a new section goes to the end after a blank line.
    EXPECT_EQ(Dir.Read("veltra.ini"),
              "; notes\n[Other]\nKey=x\n[Shape]\nTrace=-7\nMode=0\n\n[Common]\nShow FPS=1\n");
    EXPECT_EQ(Ini.ReadInteger("shape", "trace", 10), -7);
    // The fallbacks here are the opposite of what was written, so a key that was not found would
    // fail the check.
    EXPECT_FALSE(Ini.ReadBool("Shape", "Mode", true));
    EXPECT_TRUE(Ini.ReadBool("Common", "Show FPS", false));
}

// The whole file as written, byte for byte, for an INI a user edited by hand: comments,
// keys of other programs, names in another case, a value out of range, the sections in
// another order and a section the player does not know.
TEST_F(SettingsFile, AnEditedFileIsWrittenBackWithEveryOtherLineInPlace) {
    Dir.Write("veltra.ini",
              "; my player\n[Shape]\nmode=0\nTRACE=99\n; keep this\nColour=blue\n\n"
              "[Other]\nx=1\n[music]\nVolume Music=7\nfile=/a b.xm\n");
    ReadSettings();
    WriteSettings();
    // The known keys are respelled where they stand, and 99 is written as 20. Keys a section lacks
    // go after its last key and before the blank line, as Random Color does after Colour. [music]
    // keeps its spelling, and [Common], which the file lacked, is added at the end.
    EXPECT_EQ(Dir.Read("veltra.ini"),
              "; my player\n[Shape]\nMode=0\nTrace=20\n; keep this\nColour=blue\nRandom Color=1\n"
              "\n[Other]\nx=1\n[music]\nVolume Music=7\nFile=/a b.xm\nAuto Play=1\n"
              "Enable Sound=1\n\n[Common]\nShow Stars=1\nShow Time=1\nShow FPS=1\nAuto Hide=1\n");
}

namespace {

// The file as the rows written one at a time through the accessor leave it.
void WriteKeyByKey(const TSettings& settings) {
    // A default-constructed object serves as the measure of what counts as a default.
    const TSettings defaults;
    for (const TSettingRow& row : SettingsTable()) {
        // A row points to its field through Text, Flag or Number. The first that is set, in this
        // order, is used, and a row with neither Text nor Flag is taken as a number. The write
        // below has to choose in the same order.
        const bool isDefault = row.Text   ? settings.*row.Text == defaults.*row.Text
                               : row.Flag ? settings.*row.Flag == defaults.*row.Flag
                                          : settings.*row.Number == defaults.*row.Number;
        // A row marked this way is left out while its value is the default and the file has no
        // such key. So Listen=false adds nothing to a new file, but replaces a 1 with 0 where the
        // key exists.
        if (row.WrittenOnceUsed && isDefault && !Ini.HasKey(row.Section, row.Key)) continue;
        if (row.Text)
            Ini.WriteString(row.Section, row.Key, settings.*row.Text);
        else if (row.Flag)
            Ini.WriteBool(row.Section, row.Key, settings.*row.Flag);
        else
            Ini.WriteInteger(row.Section, row.Key, settings.*row.Number);
    }
}

}  // namespace

// The exit write replaces the file once; what it holds is byte for byte what the keys
// written one after another would have left.
TEST_F(SettingsFile, TheWholeFileAtOnceHoldsTheBytesOfTheKeysWrittenOneByOne) {
    struct Case {
        const char* What;
        const char* Before;  // nullptr: no file
        void (*Change)(TSettings&);
    };
    auto none = [](TSettings&) {};
    // Flips ShowStars instead of setting it, so the value differs from whatever the file held.
    auto several = [](TSettings& s) {
        s.FileName = "/music/new.xm";
        s.ShowStars = !s.ShowStars;
        s.Trace = 4;
        s.VolumeMusic = 55;
    };
    auto listening = [](TSettings& s) {
        s.Listen = true;
        s.Mode = false;
    };
    // Changes a flag besides the refused name, to see that both ways still write the rest.
    auto brokenName = [](TSettings& s) {
        s.FileName = "/music/a\nb.xm";
        s.AutoHide = false;
    };
    const Case cases[] = {
        {"a first run", nullptr, none},
        {"a first run with changes", nullptr, several},
        {"comments and keys of others", "; mine\n[Music]\n; the file\nFile=a.xm\nOwn=1\n\n; end\n",
         several},
        {"duplicate keys and sections", "[Music]\nFile=1\nFile=2\n[Shape]\nTrace=1\n[Music]\n",
         several},
        {"names in odd case", "[mUSIC]\nfILE=x.xm\n[shape]\nRANDOM COLOR=0\n", listening},
        {"sections missing", "[Other]\nX=1", listening},
        {"CR LF line ends", "[Music]\r\nFile=a.xm\r\n\r\n[Desktop]\r\nListen=1\r\n", none},
        {"a file name refused", "[Music]\nFile=/music/old.xm\n", brokenName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A second directory with the same starting bytes, so that neither way of writing sees the
        // other's result.
        TempDir oneByOne;
        if (c.Before) {
            Dir.Write("veltra.ini", c.Before);
            oneByOne.Write("veltra.ini", c.Before);
        } else {
            // Removes what the previous row left in Dir; oneByOne is new in each round and needs
            // no cleaning.
            std::filesystem::remove(IniFileName);
        }
        ReadSettings();
        c.Change(Settings);
        // Only the key-by-key write goes to the second directory. WriteSettings must still write
        // to IniFileName although the accessor now points elsewhere, or the comparison fails.
        Ini.FileName = oneByOne.File("veltra.ini");
        WriteKeyByKey(Settings);
        WriteSettings();
        EXPECT_EQ(Dir.Read("veltra.ini"), oneByOne.Read("veltra.ini"));
    }
}
