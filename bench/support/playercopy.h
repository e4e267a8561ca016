// A copy of the player in a folder of its own, for the benches that start it as a user
// would: the built player, copied beside where its INI will be.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace bench {

// The player this bench was built with: two folders up from it.
inline std::filesystem::path BuiltPlayer() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() /
           "veltra";
}

// A new folder under the temporary one, named for the bench and this process, holding a
// copy of the player: beside its INI, as installed for one user.
inline std::string PlayerFolder(const std::string& bench) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("veltra-" + bench + "." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BuiltPlayer(), folder / "veltra");
    return folder.string();
}

}  // namespace bench
