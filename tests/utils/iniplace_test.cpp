/*
 * Checks where the settings, the saved queue and the first tune are looked for, depending on how
 * the player is installed. ChooseIniPlace decides from facts handed to it, so its table covers
 * every outcome with made-up paths. FindIniPlace takes just the program's path, so its tests build
 * real folders and set the environment first. The helpers that both rest on, for the home folders
 * and for making a private folder, have tests of their own.
 */
#include "utils/iniplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <tuple>

#include "tests/support/env_override.h"
#include "tests/support/tempdir.h"

TEST(IniPlace, PortableCopiesKeepTheIniBesideThemAndInstalledOnesUseTheConfigFolder) {
    const std::string exe = "/usr/bin/veltra";
    const std::string beside = "/usr/bin/veltra.ini";
    const std::string config = "/home/u/.config/veltra";
    const std::string own = config + "/veltra.ini";
    const std::string state = "/home/u/.local/state/veltra";
    const std::string queue = state + "/queue.m3u8";
    const std::string besideQueue = "/usr/bin/veltra-queue.m3u8";
    const std::string demo = "/usr/share/veltra/veltra-demo.xm";
    // The three flags say whether the program's folder can be written, whether an INI lies beside
    // the program and whether the user has one in the config folder.
    struct Case {
        const char* What;
        bool Writable, Beside, ConfigExists;
        std::string Folder;
        TIniPlace Want;
    };
    // A writable folder settles it: everything stays beside the program, even if the user has an
    // INI in the config folder. Otherwise the user's INI is read before the one beside the
    // program, and changes are written to the user's. The demo tune is chosen only when neither
    // INI exists. With no config folder known, the paths beside the program are used although that
    // folder can't be written.
    const Case cases[] = {
        {"writable folder, nothing yet",
         true,
         false,
         false,
         config,
         {beside, beside, "", besideQueue, "", ""}},
        {"writable folder with its INI",
         true,
         true,
         false,
         config,
         {beside, beside, "", besideQueue, "", ""}},
        {"writable folder, the user has one too",
         true,
         false,
         true,
         config,
         {beside, beside, "", besideQueue, "", ""}},
        {"installed, first run: the demo tune",
         false,
         false,
         false,
         config,
         {own, own, config, queue, state, demo}},
        {"installed, the user's INI",
         false,
         false,
         true,
         config,
         {own, own, config, queue, state, ""}},
        {"installed, administrator's defaults",
         false,
         true,
         false,
         config,
         {beside, own, config, queue, state, ""}},
        {"installed, both: the user's wins",
         false,
         true,
         true,
         config,
         {own, own, config, queue, state, ""}},
        {"installed, no home folder known",
         false,
         true,
         false,
         "",
         {beside, beside, "", besideQueue, "", ""}},
    };
    for (const Case& c : cases) {
        // The initializers follow the order of the fields in TIniFacts. State folder and demo tune
        // are the same in all cases, so the portable rows also show that both are ignored there.
        TIniFacts facts{exe, c.Writable, c.Beside, c.Folder, c.ConfigExists, state, demo};
        TIniPlace got = ChooseIniPlace(facts);
        EXPECT_EQ(got.ReadFrom, c.Want.ReadFrom) << c.What;
        EXPECT_EQ(got.WriteTo, c.Want.WriteTo) << c.What;
        EXPECT_EQ(got.MakeFolder, c.Want.MakeFolder) << c.What;
        EXPECT_EQ(got.QueueFile, c.Want.QueueFile) << c.What;
        EXPECT_EQ(got.QueueFolder, c.Want.QueueFolder) << c.What;
        EXPECT_EQ(got.FirstRunMusic, c.Want.FirstRunMusic) << c.What;
    }
    // An installed copy without a demo tune, or without a state folder, starts as before
    // and keeps no queue.
    const TIniPlace bare = ChooseIniPlace({exe, false, false, config, false, "", ""});
    EXPECT_EQ(bare.FirstRunMusic, "");
    EXPECT_EQ(bare.QueueFile, "");
}

TEST(IniPlace, TheQueueOfAPortableCopyIsNamedAfterItsIni) {
    // ".ini" gives way to "-queue.m3u8", so two differently named copies in one folder keep
    // separate queues.
    EXPECT_EQ(QueuePathBeside("/x/veltra.ini"), "/x/veltra-queue.m3u8");
    EXPECT_EQ(QueuePathBeside("/x/My Player.ini"), "/x/My Player-queue.m3u8");
    // The tune is looked for in the share folder next to the program's own folder: from
    // /usr/local/bin to /usr/local/share, and from /bin to /share.
    EXPECT_EQ(InstalledDemoTune("/usr/local/bin/veltra"), "/usr/local/share/veltra/veltra-demo.xm");
    EXPECT_EQ(InstalledDemoTune("/bin/veltra"), "/share/veltra/veltra-demo.xm");
}

TEST(IniPlace, StateAndCacheHomesFollowTheirVariablesElseHome) {
    // Holding the function as a pointer lets one table of cases serve both homes.
    struct Home {
        const char* Variable;
        std::string (*Folder)();
        std::string UnderHome;
    };
    const Home homes[] = {{"XDG_STATE_HOME", StateHome, "/.local/state"},
                          {"XDG_CACHE_HOME", CacheHome, "/.cache"}};
    for (const Home& h : homes) {
        // A null value stands for an unset variable. Unset, empty and relative values all fall
        // back to HOME. With HOME at "/" the result is UnderHome itself, without a doubled slash.
        const std::tuple<const char*, const char*, std::string> cases[] = {
            {"/st", "/home/u", "/st"},
            {nullptr, "/home/u", "/home/u" + h.UnderHome},
            {"", "/home/u", "/home/u" + h.UnderHome},
            {"rel", "/home/u", "/home/u" + h.UnderHome},
            {nullptr, "/", h.UnderHome},
        };
        for (const auto& [xdgValue, homeValue, want] : cases) {
            // Both overrides are made before the call and live until the end of this round, so the
            // function sees exactly this pair of values.
            const EnvOverride xdg(h.Variable, xdgValue);
            const EnvOverride home("HOME", homeValue);
            EXPECT_EQ(h.Folder(), want) << h.Variable << "=" << (xdgValue ? xdgValue : "(unset)");
        }
    }
}

TEST(IniPlace, ConfigHomeFollowsXdgConfigHomeElseHome) {
    struct Case {
        const char* Xdg;
        const char* Home;
        const char* Want;
    };
    // The same rules as for the state and cache homes: only an absolute path in the variable
    // counts.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},         // empty counts as unset
        {"rel/cfg", "/home/u", "/home/u/.config"},  // a relative path is ignored
        {nullptr, "/", "/.config"},
    };
    for (const Case& c : cases) {
        const EnvOverride xdg("XDG_CONFIG_HOME", c.Xdg);
        const EnvOverride home("HOME", c.Home);
        EXPECT_EQ(ConfigHome(), c.Want) << (c.Xdg ? c.Xdg : "(unset)") << " " << c.Home;
    }
}

TEST(IniPlace, AWritableFolderMakesACopyPortable) {
    TempDir dir;
    // Points the config home into the temporary folder, so that the settings of whoever runs the
    // test play no part.
    const EnvOverride xdg("XDG_CONFIG_HOME", dir.File("config").c_str());
    // The program is called "player" here to show that the INI and the queue take their names from
    // it.
    const std::string exe = dir.Write("player", "");
    TIniPlace place = FindIniPlace(exe);
    EXPECT_EQ(place.ReadFrom, dir.File("player.ini"));
    EXPECT_EQ(place.WriteTo, dir.File("player.ini"));
    EXPECT_EQ(place.MakeFolder, "");
    EXPECT_EQ(place.QueueFile, dir.File("player-queue.m3u8"));
    EXPECT_EQ(place.FirstRunMusic, "") << "a portable copy starts as it always did";
}

// Whether the rule sends the settings of exe to the config folder, reading them from
// the administrator's INI beside it. Root may write into every folder, so when run as
// root the rule is asked in a child that has become the user nobody.
bool SendsToConfigFolder(const std::string& exe, const std::string& readFrom,
                         const std::string& writeTo, const std::string& folder) {
    // The same check runs in this process or in the child. It captures by reference, which works
    // in the child too, as fork copies the memory.
    auto check = [&] {
        const TIniPlace place = FindIniPlace(exe);
        return place.ReadFrom == readFrom && place.WriteTo == writeTo && place.MakeFolder == folder;
    };
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // The answer travels back as the exit code, and failing to become nobody counts as a no.
        // _exit skips the exit handlers and the flushing of buffers that the child inherited from
        // the test program.
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all count as a no.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(IniPlace, AnUnwritableFolderSendsTheSettingsToTheConfigFolder) {
    TempDir dir;
    chmod(dir.File("").c_str(), 0755);  // the user nobody must reach the folders below
    const EnvOverride xdg("XDG_CONFIG_HOME", dir.File("config").c_str());
    mkdir(dir.File("bin").c_str(), 0755);
    const std::string exe = dir.Write("bin/veltra", "");
    // Has to be written before the folder loses its write permission on the next line.
    dir.Write("bin/veltra.ini", "[Shape]\nTrace=3\n");
    chmod(dir.File("bin").c_str(), 0555);
    // The result is kept and checked only after the permissions are back, so that a failure can't
    // leave the folder locked.
    const bool sent =
        SendsToConfigFolder(exe, dir.File("bin/veltra.ini"), dir.File("config/veltra/veltra.ini"),
                            dir.File("config/veltra"));
    // Without write permission an ordinary user could not delete the files in this folder.
    chmod(dir.File("bin").c_str(), 0755);
    EXPECT_TRUE(sent);
}

TEST(IniPlace, MakePrivateFolderMakesEveryMissingLevelWithMode0700) {
    TempDir dir;
    // None of the three levels exists yet.
    const std::string folder = dir.File("a/b/veltra");
    ASSERT_TRUE(MakePrivateFolder(folder));
    for (const std::string& level : {dir.File("a"), dir.File("a/b"), folder}) {
        struct stat info {};
        ASSERT_EQ(stat(level.c_str(), &info), 0) << level;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << level;
        // The mask leaves the permission bits without the file type. The parents must be as
        // private as the last folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
    }
    // A folder that is already there counts as success, so callers needn't look first.
    EXPECT_TRUE(MakePrivateFolder(folder));  // already there
}

TEST(IniPlace, MakePrivateFolderRefusesAPathTakenByAFile) {
    TempDir dir;
    dir.Write("taken", "x");
    // The file stands once where the folder itself should be and once where its parent should be.
    EXPECT_FALSE(MakePrivateFolder(dir.File("taken")));
    EXPECT_FALSE(MakePrivateFolder(dir.File("taken/veltra")));
}
