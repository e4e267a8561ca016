// Any bytes as the help text: split into lines, centred and cut at the key column
// the way the overlays use them, and the ticker run over them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines = SplitLines(data, size);
    size_t bytes = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) abort();
        bytes += line.size();
    }
    if (bytes > size) abort();

    int32_t width = CentreLines(lines);
    for (const std::string& line : lines)
        if (static_cast<int32_t>(line.size()) != width) abort();

    for (const std::string& line : lines) {
        std::string trimmed = TrimLine(line);
        size_t key = KeySplit(trimmed);
        if (key > trimmed.size()) abort();
        if (key > 0 && (trimmed[key - 1] != '"' || key >= trimmed.size() || trimmed[key] != ' '))
            abort();
        UpperCase(trimmed);
    }

    TMsgDesc desc;
    desc.Lines = lines;
    for (int frame = 0; frame < 3000; ++frame) StepTicker(desc);
    return 0;
}
