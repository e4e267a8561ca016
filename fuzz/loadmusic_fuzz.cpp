// Any bytes, loaded the way the player loads music (as a stream, else as a module)
// and played for a while on the "no sound" device: never a crash, a hang or a leak,
// and either a channel that plays or "Can't load file" with Channel 0. The bytes go
// to the decoders from memory, so a run tries many inputs; loading from a file is
// covered by the tests' fixtures. The first byte of an input is skipped: the seeds
// keep the byte that once chose a file name's extension.
#include <cstdint>
#include <cstdlib>

#include "audio/music.h"
#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"

namespace {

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
    int refusalsBefore = Refusals;
    bool loaded = LoadMusicFromMemory(data + 1, size - 1, true);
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
    FreeMusic();
    return 0;
}
