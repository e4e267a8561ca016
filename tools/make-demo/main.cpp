// make-demo: synthesises the demo tune and writes it as an XM module.
// Usage: make-demo <output.xm>   (the committed file is resources/demo/veltra-demo.xm)
#include <cstdio>
#include <fstream>
#include <vector>

#include "song.h"
#include "xm.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.xm>\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> bytes = xm::Encode(song::DemoTune());
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", argv[1], bytes.size());
    return 0;
}
