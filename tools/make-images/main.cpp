// make-images: draws the program's five JPEG images and its icon.
// Usage: make-images <source tree> <folder for the icon PAM files>
// Writes resources/images/*.jpg and resources/icons/veltra.svg under the source tree
// and veltra-48.pam, veltra-128.pam and veltra-256.pam into the second folder.
#include <cstdio>
#include <fstream>
#include <string>

#include "icon.h"
#include "pictures.h"

namespace {

constexpr int Quality = 92;

bool Report(bool ok, const std::string& path) {
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source tree> <folder for icon PAM files>\n", argv[0]);
        return 2;
    }
    std::string images = std::string(argv[1]) + "/resources/images/";
    std::string icons = std::string(argv[1]) + "/resources/icons/";
    std::string pams = std::string(argv[2]) + "/";

    bool ok = true;
    ok &=
        Report(raster::WriteJpeg(pictures::StarSprite(), images + "star.jpg", Quality, true, false),
               images + "star.jpg");
    ok &= Report(
        raster::WriteJpeg(pictures::PanelAtlas(), images + "panel.jpg", Quality, false, false),
        images + "panel.jpg");
    // The buttons are stored progressive, so the decoder's second JPEG mode is in use.
    ok &= Report(raster::WriteJpeg(pictures::TransportButtons(), images + "buttons.jpg", Quality,
                                   false, true),
                 images + "buttons.jpg");
    ok &= Report(
        raster::WriteJpeg(pictures::SpeakerIcons(), images + "speaker.jpg", Quality, false, false),
        images + "speaker.jpg");
    ok &= Report(
        raster::WriteJpeg(pictures::VolumeFill(), images + "volume.jpg", Quality, false, false),
        images + "volume.jpg");

    std::ofstream svg(icons + "veltra.svg");
    svg << icon::Svg();
    ok &= Report(static_cast<bool>(svg), icons + "veltra.svg");
    for (int size : {48, 128, 256}) {
        std::string path = pams + "veltra-" + std::to_string(size) + ".pam";
        ok &= Report(raster::WritePam(icon::Render(size), path), path);
    }
    return ok ? 0 : 1;
}
