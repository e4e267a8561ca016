// In-memory FastTracker 2 extended module (XM 1.04) and its byte-by-byte encoder:
// patterns of note cells, one sample per instrument, volume envelopes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

constexpr uint8_t KeyOff = 97;
constexpr int MaxEnvelopePoints = 12;

// Note numbers: 1 is C-0, 49 is C-4, 58 is A-4 (440 Hz).
constexpr uint8_t Note(int semitonesAboveC0) { return static_cast<uint8_t>(1 + semitonesAboveC0); }

struct Cell {
    uint8_t note = 0;        // 0 none, 1..96, KeyOff
    uint8_t instrument = 0;  // 0 none, else 1-based
    uint8_t volume = 0;      // volume column: 0 none, 0x10..0x50 sets 0..64
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct Pattern {
    Pattern(int rows, int channels) : rows(rows), channels(channels), cells(rows * channels) {}
    Cell& At(int row, int channel) { return cells[row * channels + channel]; }
    const Cell& At(int row, int channel) const { return cells[row * channels + channel]; }

    int rows;
    int channels;
    std::vector<Cell> cells;
};

// Points are (tick, level 0..64); sustain is a point index or -1 for none.
struct Envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;
    int sustain = -1;
};

struct Sample {
    std::string name;
    std::vector<int16_t> data;  // 16-bit values; stored as 8 bits when eightBit is set
    bool eightBit = false;
    bool loop = false;
    uint32_t loopStart = 0;  // in sample frames
    uint32_t loopLength = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;  // 1/128 semitone
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

struct Instrument {
    std::string name;
    Sample sample;
    Envelope volume;  // no points: the envelope is off and a key-off cuts the note
    uint16_t fadeout = 0;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Module {
    std::string name;
    int channels = 8;
    int speed = 6;  // ticks per row
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> order;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The module as an XM file. The module must be consistent (asserted): order entries name
// existing patterns, every pattern has the module's channel count, cells name existing
// instruments, envelopes have at most 12 points.
std::vector<uint8_t> Encode(const Module& module);

}  // namespace xm
