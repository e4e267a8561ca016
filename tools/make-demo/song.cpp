#include "song.h"

#include <cmath>

#include "synth.h"

namespace song {
namespace {

// Instruments, 1-based as the pattern cells name them.
enum InstrumentId : uint8_t {
    KickSound = 1,
    ClapSound,
    ClosedHatSound,
    OpenHatSound,
    BassSound,
    PadSound,
    ArpSound,
    LeadSound
};

// Channels; the last one is free, since FastTracker 2 wants an even channel count.
enum : int {
    KickChannel,
    ClapChannel,
    HatChannel,
    BassChannel,
    PadChannel1,
    PadChannel2,
    PadChannel3,
    ArpChannel,
    LeadChannel,
    FillChannel,
    KickLayerChannel,
    SpareChannel,
    ChannelCount
};

constexpr int RowsPerBeat = 4;
constexpr int RowsPerBar = 16;
constexpr int Bars = 4;
constexpr int Rows = RowsPerBar * Bars;

// Semitones above C-0 of a note such as ("A", 1) for A-1.
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;
constexpr int N(int pitchClass, int octave) { return octave * 12 + pitchClass; }

// Every tone is rendered at this rate for the note it was designed at, one period being
// a whole number of frames: 512 frames at C-2, 128 at C-4, 64 at C-5.
constexpr double ToneRate = 33488.1;
constexpr double DrumRate = ToneRate;

struct Chord {
    int bass;
    int pad[3];
    int arp[4];
};

// Am - F - C - G, one bar each, voiced to move as little as possible.
const Chord Progression[Bars] = {
    {N(A, 1), {N(A, 3), N(C, 4), N(E, 4)}, {N(A, 4), N(C, 5), N(E, 5), N(A, 5)}},
    {N(F, 1), {N(A, 3), N(C, 4), N(F, 4)}, {N(A, 4), N(C, 5), N(F, 5), N(A, 5)}},
    {N(C, 2), {N(G, 3), N(C, 4), N(E, 4)}, {N(G, 4), N(C, 5), N(E, 5), N(G, 5)}},
    {N(G, 1), {N(G, 3), N(B, 3), N(D, 4)}, {N(G, 4), N(B, 4), N(D, 5), N(G, 5)}},
};

struct MelodyNote {
    int row;
    int note;
    int rows;
};

// A stepwise line over the four chords.
const MelodyNote Melody[] = {
    {0, N(E, 5), 6},  {6, N(D, 5), 2},  {8, N(C, 5), 4},  {12, N(D, 5), 4}, {16, N(C, 5), 6},
    {22, N(A, 4), 2}, {24, N(A, 4), 4}, {28, N(C, 5), 4}, {32, N(E, 5), 6}, {38, N(D, 5), 2},
    {40, N(E, 5), 4}, {44, N(G, 5), 4}, {48, N(D, 5), 8}, {56, N(B, 4), 4}, {60, N(D, 5), 3},
};

// ---- Instruments ----

// Relative note and finetune that make designNote play a sample at rate frames per second
// (XM plays C-4 at 8363 Hz with both at zero).
void Tune(xm::Sample& sample, double rate, int designNote) {
    double semitones = 12.0 * std::log2(rate / 8363.0) + N(C, 4) - designNote;
    long whole = std::lround(semitones);
    sample.relativeNote = static_cast<int8_t>(whole);
    sample.finetune = static_cast<int8_t>(std::lround((semitones - whole) * 128.0));
}

xm::Instrument MakeInstrument(const char* name, const synth::Sound& sound, double rate,
                              int designNote, bool eightBit, uint8_t volume, uint8_t panning) {
    xm::Instrument instrument;
    instrument.name = name;
    xm::Sample& sample = instrument.sample;
    sample.name = name;
    sample.data = synth::ToPcm(sound.samples, 0.97, eightBit);
    sample.eightBit = eightBit;
    sample.loop = sound.loop;
    sample.loopStart = static_cast<uint32_t>(sound.loopStart);
    sample.loopLength = static_cast<uint32_t>(sound.loopLength);
    sample.volume = volume;
    sample.panning = panning;
    Tune(sample, rate, designNote);
    return instrument;
}

std::vector<xm::Instrument> Instruments() {
    std::vector<xm::Instrument> list;
    const int drumNote = N(C, 4);
    list.push_back(
        MakeInstrument("kick", synth::Kick(DrumRate / 2), DrumRate / 2, drumNote, false, 64, 128));
    list.push_back(
        MakeInstrument("clap", synth::Clap(DrumRate), DrumRate, drumNote, true, 40, 120));
    list.push_back(MakeInstrument("closed hat", synth::HiHat(DrumRate, 0.025), DrumRate, drumNote,
                                  true, 30, 150));
    list.push_back(MakeInstrument("open hat", synth::HiHat(DrumRate, 0.06), DrumRate, drumNote,
                                  true, 24, 150));

    xm::Instrument bass = MakeInstrument("bass", synth::PluckedSaw(ToneRate, 512, 48, 0.06),
                                         ToneRate, N(C, 2), false, 36, 128);
    bass.volume.points = {{0, 64}, {3, 58}, {10, 38}, {20, 0}};
    bass.fadeout = 0x800;
    list.push_back(bass);

    xm::Instrument pad =
        MakeInstrument("pad", synth::ChorusPad(128, 64, 18), ToneRate, N(C, 4), false, 14, 128);
    pad.volume.points = {{0, 24}, {12, 60}, {40, 50}};
    pad.volume.sustain = 2;
    pad.fadeout = 0x200;
    list.push_back(pad);

    synth::Sound lead = synth::Lead(ToneRate, 64, 12);
    xm::Instrument arp = MakeInstrument("arpeggio", lead, ToneRate, N(C, 5), false, 20, 100);
    arp.volume.points = {{0, 64}, {3, 40}, {8, 16}, {16, 0}};
    arp.fadeout = 0x1000;
    list.push_back(arp);

    xm::Instrument voice = MakeInstrument("lead", lead, ToneRate, N(C, 5), false, 26, 140);
    voice.volume.points = {{0, 0}, {2, 64}, {10, 46}};
    voice.volume.sustain = 2;
    voice.fadeout = 0x500;
    voice.vibratoSweep = 40;
    voice.vibratoDepth = 6;
    voice.vibratoRate = 12;
    list.push_back(voice);
    return list;
}

// ---- Pattern layers ----

uint8_t Volume(int level) { return static_cast<uint8_t>(0x10 + level); }

void Put(xm::Pattern& p, int row, int channel, int note, uint8_t instrument, int volume = -1) {
    xm::Cell& cell = p.At(row, channel);
    cell.note = xm::Note(note);
    cell.instrument = instrument;
    cell.volume = volume >= 0 ? Volume(volume) : 0;
}

void KeyOff(xm::Pattern& p, int row, int channel) { p.At(row, channel).note = xm::KeyOff; }

// The kick plays on two channels at once: one channel at full volume is not loud enough
// to stand well above the rest of the mix in the low end.
void FourOnTheFloor(xm::Pattern& p, int lastBeat = Rows / RowsPerBeat) {
    for (int beat = 0; beat < lastBeat; ++beat) {
        Put(p, beat * RowsPerBeat, KickChannel, N(C, 4), KickSound);
        Put(p, beat * RowsPerBeat, KickLayerChannel, N(C, 4), KickSound);
    }
}

void ClapsOnTwoAndFour(xm::Pattern& p) {
    for (int row = 4; row < Rows; row += 8) Put(p, row, ClapChannel, N(C, 4), ClapSound);
}

void OffbeatHats(xm::Pattern& p) {
    for (int row = 2; row < Rows; row += RowsPerBeat)
        Put(p, row, HatChannel, N(C, 4), ClosedHatSound);
}

// Sixteenths, loud on the offbeat, light elsewhere.
void SixteenthHats(xm::Pattern& p) {
    for (int row = 0; row < Rows; ++row) {
        int volume = row % RowsPerBeat == 2 ? 48 : row % 2 == 1 ? 26 : 16;
        Put(p, row, HatChannel, N(C, 4), ClosedHatSound, volume);
    }
}

// An open hat on every offbeat, choked by the closed ones after it.
void OpenOffbeatHats(xm::Pattern& p) {
    for (int row = 0; row < Rows; ++row) {
        if (row % RowsPerBeat == 2) {
            Put(p, row, HatChannel, N(C, 4), OpenHatSound);
        } else if (row % 2 == 1) {
            Put(p, row, HatChannel, N(C, 4), ClosedHatSound, 22);
        }
    }
}

// The root on the offbeats with an octave jump before each bar's third and last beat.
void BassLine(xm::Pattern& p, int bars = Bars) {
    const struct {
        int row, octave, volume;
    } steps[] = {
        {2, 0, 44},  {3, 0, 28},  {6, 0, 44},  {7, 12, 32},
        {10, 0, 44}, {11, 0, 28}, {14, 0, 44}, {15, 12, 32},
    };
    for (int bar = 0; bar < bars; ++bar) {
        for (const auto& step : steps) {
            Put(p, bar * RowsPerBar + step.row, BassChannel, Progression[bar].bass + step.octave,
                BassSound, step.volume);
        }
    }
}

void PadChords(xm::Pattern& p, int volume) {
    const int channels[3] = {PadChannel1, PadChannel2, PadChannel3};
    for (int bar = 0; bar < Bars; ++bar) {
        for (int voice = 0; voice < 3; ++voice) {
            Put(p, bar * RowsPerBar, channels[voice], Progression[bar].pad[voice], PadSound,
                volume);
        }
    }
}

// Sixteenth notes over the chord's tones, accented on the beat.
void Arpeggio(xm::Pattern& p, int volume) {
    const int order[8] = {0, 1, 2, 1, 3, 2, 1, 2};
    for (int row = 0; row < Rows; ++row) {
        const Chord& chord = Progression[row / RowsPerBar];
        int level = row % RowsPerBeat == 0 ? volume : volume * 2 / 3;
        Put(p, row, ArpChannel, chord.arp[order[row % 8]], ArpSound, level);
    }
}

void LeadMelody(xm::Pattern& p) {
    for (const MelodyNote& note : Melody) {
        Put(p, note.row, LeadChannel, note.note, LeadSound);
        int end = note.row + note.rows;
        if (end < Rows) KeyOff(p, end, LeadChannel);
    }
}

// Claps in eighths over the first two bars, sixteenths over the last two, growing louder.
void ClapRoll(xm::Pattern& p) {
    for (int row = 0; row < Rows; ++row) {
        bool sixteenths = row >= Rows / 2;
        if (!sixteenths && row % 2 == 1) continue;
        Put(p, row, FillChannel, N(C, 4), ClapSound, 16 + 40 * row / Rows);
    }
}

// ---- Patterns ----

xm::Pattern Intro() {
    xm::Pattern p(Rows, ChannelCount);
    FourOnTheFloor(p);
    OffbeatHats(p);
    PadChords(p, 26);
    return p;
}

xm::Pattern Groove() {
    xm::Pattern p = Intro();
    ClapsOnTwoAndFour(p);
    BassLine(p);
    return p;
}

xm::Pattern Full() {
    xm::Pattern p(Rows, ChannelCount);
    FourOnTheFloor(p);
    ClapsOnTwoAndFour(p);
    SixteenthHats(p);
    BassLine(p);
    PadChords(p, 30);
    Arpeggio(p, 36);
    return p;
}

xm::Pattern FullWithLead() {
    xm::Pattern p(Rows, ChannelCount);
    FourOnTheFloor(p);
    ClapsOnTwoAndFour(p);
    OpenOffbeatHats(p);
    BassLine(p);
    PadChords(p, 28);
    Arpeggio(p, 26);
    LeadMelody(p);
    return p;
}

xm::Pattern Breakdown() {
    xm::Pattern p(Rows, ChannelCount);
    PadChords(p, 44);
    Arpeggio(p, 24);
    LeadMelody(p);
    return p;
}

// The beat comes back under a clap roll; the last bar holds its breath before the drop.
xm::Pattern Build() {
    xm::Pattern p(Rows, ChannelCount);
    FourOnTheFloor(p, 3 * Bars);
    OffbeatHats(p);
    BassLine(p, 3);
    PadChords(p, 30);
    ClapRoll(p);
    return p;
}

}  // namespace

xm::Module DemoTune() {
    xm::Module module;
    module.name = "Veltra demo";
    module.channels = ChannelCount;
    module.speed = 6;
    module.bpm = 125;
    module.patterns = {Intro(), Groove(), Full(), FullWithLead(), Breakdown(), Build()};
    // Intro, groove, two full rounds, breakdown, build, two more full rounds and the
    // groove again, which leads straight back into the intro when the tune loops.
    module.order = {0, 1, 2, 3, 2, 3, 4, 5, 2, 3, 1};
    module.restart = 0;
    module.instruments = Instruments();
    return module;
}

}  // namespace song
