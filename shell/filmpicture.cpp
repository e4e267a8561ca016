#include "shell/filmpicture.h"

#include "overlay/titlemsg.h"
#include "platform/offscreen/offscreen.h"
#include "resources/textures.h"
#include "shell/frame.h"
#include "shell/mainwindow.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "utils/random.h"

TFilmPicture::TFilmPicture() = default;

TFilmPicture::~TFilmPicture() {
    if (ObjectsMade) FreeObjects();
    if (Surface) DeleteTextures();
    DeviceContext = 0;
}

bool TFilmPicture::Open(int width, int height, uint64_t seed, std::string& reason) {
    Surface = offscreen::Surface::Create(width, height, reason, 2);
    if (!Surface) return false;
    WindowHandle = 0;
    DeviceContext = Surface->DeviceContext();
    // The window's projection and fixed state in each picture's context; the textures,
    // shared, once.
    Surface->SetUpEachContext([width, height] {
        ResizeScene(width, height);
        SetFixedState();
    });
    if (!InitTextures()) {
        reason = "the textures could not be made";
        return false;
    }
    // Before the objects: the first shape and every star are chosen as they are made.
    FixSeed(seed);
    CreateObjects();
    ObjectsMade = true;
    return true;
}

void TFilmPicture::Draw(int64_t k) {
    Surface->DrawInto(static_cast<int>(k % Surface->Pictures()));
    DrawPicture();
    DrawFilmOverlays();
}

void TFilmPicture::Read(int64_t k, uint8_t* rgba) const {
    Surface->ReadPixels(static_cast<int>(k % Surface->Pictures()), rgba);
}

void TFilmPicture::ReadLater(int64_t k, uint8_t* rgba, std::function<void()> done) const {
    Surface->ReadPixelsLater(static_cast<int>(k % Surface->Pictures()), rgba, std::move(done));
}

void TFilmPicture::WaitForReads() const { Surface->WaitForReads(); }

void DrawFilmOverlays() {
    // No frame rate stands at the top right of a film: the title may reach the edge.
    TitleMsg->Draw(ScreenWidth);
}
