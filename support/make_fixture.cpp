// make-fixture: writes one test music file, e.g.
//   make-fixture sine.wav --seconds 3 --freq 440
//   make-fixture beat.mp3 --beat 120 --seconds 10
//   make-fixture beat.xm --orders 4
//   make-fixture named.ogg --title "A song" --artist "Someone" (WAVE, AIFF, Ogg)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fixtures.h"

namespace {

// Returns the exit status 2, so that main can return the call itself; 1 is kept for a file that
// could not be written.
int Usage() {
    std::fprintf(stderr,
                 "usage: make-fixture FILE [--seconds S] [--freq HZ] [--amplitude A]\n"
                 "                         [--beat BPM] [--rate HZ] [--channels N] [--orders N]\n"
                 "                         [--title TEXT] [--artist TEXT]\n"
                 "FILE ends in .wav .aif .ogg .mp3 (tone or beat) or .mod .xm .s3m (module)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string path = argv[1];
    double seconds = 3.0, freq = 440.0, amplitude = 1.0, beat = 0.0;
    int rate = 44100, channels = 2, orders = 2;
    fixtures::Tags tags;
    for (int i = 2; i < argc; ++i) {
        // Every option takes a value, so a name left alone at the end is a usage error. The value
        // is then taken by moving i on, which makes each turn of the loop use two words.
        if (i + 1 >= argc) return Usage();
        const char* name = argv[i];
        const char* value = argv[++i];
        if (std::strcmp(name, "--seconds") == 0)
            seconds = std::atof(value);
        else if (std::strcmp(name, "--freq") == 0)
            freq = std::atof(value);
        else if (std::strcmp(name, "--amplitude") == 0)
            amplitude = std::atof(value);
        else if (std::strcmp(name, "--beat") == 0)
            beat = std::atof(value);
        else if (std::strcmp(name, "--rate") == 0)
            rate = std::atoi(value);
        else if (std::strcmp(name, "--channels") == 0)
            channels = std::atoi(value);
        else if (std::strcmp(name, "--orders") == 0)
            orders = std::atoi(value);
        else if (std::strcmp(name, "--title") == 0)
            tags.Title = value;
        else if (std::strcmp(name, "--artist") == 0)
            tags.Artist = value;
        else
            return Usage();
    }
    bool ok = false;
    // Modules use --orders and nothing else; their length follows from it.
    if (fixtures::IsModuleExtension(path)) {
        ok = fixtures::WriteModule(path, orders);
    } else if (fixtures::IsToneExtension(path) && !(tags.Title.empty() && tags.Artist.empty())) {
        // A title or artist decides before --beat is looked at: the tagged tone takes only the
        // seconds and the frequency and is always half-scale stereo at 44100 Hz.
        ok = fixtures::WriteTaggedTone(path, seconds, freq, tags);
    } else if (fixtures::IsToneExtension(path)) {
        // A beat has its own pitch and level, so --freq and --amplitude count for the tone alone.
        ok = beat > 0 ? fixtures::WriteBeat(path, seconds, beat, rate, channels)
                      : fixtures::WriteTone(path, seconds, freq, amplitude, rate, channels);
    } else {
        return Usage();
    }
    if (!ok) {
        std::fprintf(stderr, "make-fixture: could not write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
