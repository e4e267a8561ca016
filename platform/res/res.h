// Resources embedded into the executable at build time (the files listed in
// platform/res/CMakeLists.txt), found by their numeric id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace res {

struct Resource {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// True and the bytes of resource Id, or false when there is no such resource.
bool FindResource(int id, Resource& out);

// Test hook: hides resource Id from FindResource (true) or shows it again (false),
// so tests can check what a missing resource does.
void HideResource(int id, bool hidden);

}  // namespace res
