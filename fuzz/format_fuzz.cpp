// Any pattern with any arguments: the output never passes 1024 characters and the
// formatter never reads outside its arguments.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utils/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    uint32_t a, b;
    memcpy(&a, data, 4);
    memcpy(&b, data + 4, 4);
    std::string text(reinterpret_cast<const char*>(data + 8), 4);
    std::string pattern(reinterpret_cast<const char*>(data + 12), size - 12);
    std::string out = Format(pattern, {a, text, b, static_cast<int32_t>(a ^ b)});
    if (out.size() > FormatMaxLength) abort();
    std::string none = Format(pattern, {});
    if (none.size() > FormatMaxLength) abort();
    return 0;
}
