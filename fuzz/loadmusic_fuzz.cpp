// Any bytes under any of the player's extensions, loaded the way the player loads
// music and played for a while on the "no sound" device: never a crash, a hang or
// a leak, and either a channel that plays or "Can't load file" with Channel 0.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "audio/music.h"
#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"
#include "settings/commons.h"

namespace {

const char* const Extensions[] = {".mo3", ".xm",  ".mod", ".s3m", ".it",  ".mtm", ".umx",
                                  ".mp3", ".mp2", ".mp1", ".ogg", ".wav", ".aif"};

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/veltra-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

int Refusals = 0;

void Initialise() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!BASS_Init(0, 44100, 0, 0, nullptr)) abort();
    dialogs::SetMessageBoxHook([](const std::string& text, const std::string&, unsigned) {
        if (text != "Can't load file") abort();
        ++Refusals;
        return dialogs::IDOK;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Initialise();
    std::string path = Folder() + "/music" + Extensions[data[0] % 13];
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    int refusalsBefore = Refusals;
    bool loaded = LoadMusic(path, true);
    if (loaded == (Refusals != refusalsBefore)) abort();  // exactly one of the two
    if (loaded != (Channel != 0)) abort();
    PlayState = GetPlayState();
    if (loaded) {
        for (int i = 0; i < 8; ++i) {
            BassNoSoundAdvance(0.05);
            float spectrum[1024];
            BASS_ChannelGetData(Channel, spectrum, BASS_DATA_FFT2048);
            MusicPosition();
        }
        SeekMusic(0.5);
        BassNoSoundAdvance(0.05);
        MusicLength();
    }
    BASS_StreamFree(Channel);
    BASS_MusicFree(Channel);
    Channel = 0;
    unlink(path.c_str());
    return 0;
}
