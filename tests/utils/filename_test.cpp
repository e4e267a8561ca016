#include "utils/filename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

TEST(IniPath, ReplacesTheExtensionBesideTheExecutable) {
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
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_TRUE(FileExists(self));
}

TEST(FileExistsRule, ADirectoryDoesNotCount) {
    char folder[] = "/tmp/veltra-fe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string file = std::string(folder) + "/f";
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(file));
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileExists(file));
    unlink(file.c_str());
    rmdir(folder);
}
