// Any bytes as an INI file: reading never fails badly, and a value written is the
// value read back, with every other key's value unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/profile/profile.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/veltra-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

// A value as the reader returns it: no surrounding blanks, no line breaks, no
// enclosing quotes.
bool StorableValue(const std::string& v) {
    if (v.find_first_of("\r\n") != std::string::npos) return false;
    if (!v.empty() &&
        (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t'))
        return false;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return false;
    return v.size() <= 4095;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input: the file's bytes, then after the last 0xFF byte the value to write.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t split = bytes.rfind('\xFF');
    std::string file = split == std::string::npos ? bytes : bytes.substr(0, split);
    std::string value = split == std::string::npos ? "v" : bytes.substr(split + 1);

    std::string path = Folder() + "/f.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

    profile::GetString(path, "Music", "File", "");
    profile::GetInt(path, "Shape", "Trace", 10);
    std::string before = profile::GetString(path, "Common", "Show FPS", "<none>");

    bool written = profile::WriteString(path, "Music", "File", value);
    if (written && StorableValue(value)) {
        std::string back = profile::GetString(path, "Music", "File", "<none>");
        // A [Music] section header that the file already spells differently is found
        // first; the read sees the first matching key, which is the one rewritten.
        if (back != value) {
            fprintf(stderr, "wrote '%s', read back '%s'\n", value.c_str(), back.c_str());
            abort();
        }
        std::string after = profile::GetString(path, "Common", "Show FPS", "<none>");
        if (after != before) abort();
    }
    unlink(path.c_str());
    return 0;
}
