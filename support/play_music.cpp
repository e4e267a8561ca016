// play-music: the sound the player makes of a music file, as raw samples for the tests to
// compare with: the file loaded by the player's own loader (audio/music) on the audio
// library's "no sound" device at the given rate, played from the start (or from --start)
// at full volume, written as interleaved stereo 32-bit floats, little-endian:
//   play-music FILE RATE OUT.f32 [--start S] [--seconds S]
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "audio/music.h"
#include "platform/bass/bass.h"
#include "settings/commons.h"
#include "utils/number.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: play-music FILE RATE OUT.f32 [--start S] [--seconds S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) return Usage();
    double start = 0, seconds = -1;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::optional<double> value = ReadNumber<double>(argv[i + 1], 0.0);
        if (!value) return Usage();
        if (std::strcmp(argv[i], "--start") == 0) {
            start = *value;
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = *value;
        } else {
            return Usage();
        }
    }
    const std::optional<int> rate = ReadNumber<int>(argv[2], 1);
    if (!rate) return Usage();
    if (!BASS_Init(0, static_cast<DWORD>(*rate), 0, 0, nullptr)) {
        std::fprintf(stderr, "play-music: the audio library refused rate %d\n", *rate);
        return 1;
    }
    if (!LoadMusicQuietly(argv[1], false)) {
        std::fprintf(stderr, "play-music: %s cannot be loaded\n", argv[1]);
        return 1;
    }
    if (start > 0) SeekMusic(start);
    BASS_ChannelPlay(Channel, 0);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    const size_t total = seconds >= 0 ? static_cast<size_t>(seconds * *rate) : SIZE_MAX;
    std::vector<float> block(2 * 4096);
    for (size_t done = 0; done < total && !BassChannelReachedEnd(Channel);) {
        const size_t count = std::min<size_t>(4096, total - done);
        const size_t made = BassNoSoundRender(block.data(), count);
        if (made == 0) break;
        if (std::fwrite(block.data(), sizeof(float), 2 * made, out) != 2 * made) break;
        done += made;
    }
    // A short write (a full disk) is no sound to compare with.
    const bool written = std::ferror(out) == 0;
    const bool closed = std::fclose(out) == 0;
    BASS_Free();
    if (!written || !closed) {
        std::fprintf(stderr, "play-music: %s could not be written\n", argv[3]);
        return 1;
    }
    return 0;
}
