/*
 * Serialises a module into the bytes of an XM file. Encode checks the order list, then writes the
 * module header, the patterns and the instruments in the sequence the format demands, all appended
 * to one Writer. Limits are checked by asserts alone, so a build with NDEBUG writes out-of-range
 * data without complaint and callers must supply a valid module.
 */
#include "xm.h"

#include <algorithm>
#include <cassert>

namespace xm {
namespace {

// 4 bytes of size, eight 2-byte fields and the 256-byte order table make 276.
constexpr uint32_t ModuleHeaderSize = 276;      // counted from the size field itself
constexpr uint32_t InstrumentHeaderSize = 263;  // as FastTracker 2 writes it
// Three 4-byte lengths, six single bytes and a 22-byte name make 40.
constexpr uint32_t SampleHeaderSize = 40;

// Collects bytes in memory. Multi-byte values go out low byte first whatever the host's byte
// order, so 0x0104 becomes 04 01.
class Writer {
public:
    void Byte(uint8_t value) { bytes_.push_back(value); }
    void Word(uint16_t value) {
        Byte(static_cast<uint8_t>(value & 0xFF));
        Byte(static_cast<uint8_t>(value >> 8));
    }
    void Dword(uint32_t value) {
        Word(static_cast<uint16_t>(value & 0xFFFF));
        Word(static_cast<uint16_t>(value >> 16));
    }
    // text cut or padded with zeros to exactly size bytes
    void Text(const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i) Byte(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void Append(const std::vector<uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    size_t Size() const { return bytes_.size(); }
    // Moves the buffer out instead of copying it, so this should be the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

void WriteModuleHeader(Writer& out, const Module& module) {
    out.Text("Extended Module: ", 17);
    out.Text(module.name, 20);
    out.Byte(0x1A);
    out.Text("Veltra make-demo", 20);
    out.Word(0x0104);
    out.Dword(ModuleHeaderSize);
    out.Word(static_cast<uint16_t>(module.order.size()));
    out.Word(static_cast<uint16_t>(module.restart));
    out.Word(static_cast<uint16_t>(module.channels));
    out.Word(static_cast<uint16_t>(module.patterns.size()));
    out.Word(static_cast<uint16_t>(module.instruments.size()));
    out.Word(1);  // linear frequency table
    out.Word(static_cast<uint16_t>(module.speed));
    out.Word(static_cast<uint16_t>(module.bpm));
    // The table has a fixed 256 entries; unused ones are zero, and the order count written above
    // tells a reader where to stop.
    for (size_t i = 0; i < 256; ++i) out.Byte(i < module.order.size() ? module.order[i] : 0);
}

// One cell in XM's packed form: a flag byte saying which fields follow, or the five
// fields in full when all of them are present (the packed form would be longer).
void PackCell(Writer& out, const Cell& cell) {
    // The top bit marks a packed cell. Notes stay below 0x80, so a reader can tell a flag byte
    // from the note that opens a full cell. Zero counts as absent: note 49 with instrument 1
    // becomes 83 31 01, and an empty cell the single byte 80.
    uint8_t flags = 0x80;
    if (cell.note) flags |= 0x01;
    if (cell.instrument) flags |= 0x02;
    if (cell.volume) flags |= 0x04;
    if (cell.effect) flags |= 0x08;
    if (cell.param) flags |= 0x10;
    if (flags == 0x9F) {
        out.Byte(cell.note);
        out.Byte(cell.instrument);
        out.Byte(cell.volume);
        out.Byte(cell.effect);
        out.Byte(cell.param);
        return;
    }
    out.Byte(flags);
    if (cell.note) out.Byte(cell.note);
    if (cell.instrument) out.Byte(cell.instrument);
    if (cell.volume) out.Byte(cell.volume);
    if (cell.effect) out.Byte(cell.effect);
    if (cell.param) out.Byte(cell.param);
}

// The module is used in asserts alone, hence maybe_unused for builds that drop them.
void WritePattern(Writer& out, const Pattern& pattern, [[maybe_unused]] const Module& module) {
    assert(pattern.channels == module.channels && "pattern has the wrong channel count");
    assert(pattern.rows >= 1 && pattern.rows <= 256 && "XM patterns have 1..256 rows");
    // Cells are packed into a separate writer because their total size has to be written before
    // them.
    Writer data;
    for (const Cell& cell : pattern.cells) {
        // Instruments are numbered from 1 and 0 means none, so the count itself is a valid value.
        assert(cell.instrument <= module.instruments.size() && "cell names no instrument");
        assert((cell.note <= 96 || cell.note == KeyOff) && "note out of range");
        PackCell(data, cell);
    }
    assert(data.Size() <= 0xFFFF && "packed pattern too large");
    // Counts this 4-byte field, the packing type and the two words after it.
    out.Dword(9);  // pattern header size
    out.Byte(0);   // packing type
    out.Word(static_cast<uint16_t>(pattern.rows));
    out.Word(static_cast<uint16_t>(data.Size()));
    out.Append(data.Take());
}

void WriteEnvelopePoints(Writer& out, const Envelope& envelope) {
    assert(envelope.points.size() <= MaxEnvelopePoints && "too many envelope points");
    // Every slot is written, used or not, so the fields after the envelope stay at fixed offsets.
    for (size_t i = 0; i < MaxEnvelopePoints; ++i) {
        bool used = i < envelope.points.size();
        out.Word(used ? envelope.points[i].first : 0);
        out.Word(used ? envelope.points[i].second : 0);
    }
}

uint8_t EnvelopeFlags(const Envelope& envelope) {
    if (envelope.points.empty()) return 0;
    // Bit 0 switches the envelope on, bit 1 its sustain point; a negative sustain means there is
    // none.
    return static_cast<uint8_t>(0x01 | (envelope.sustain >= 0 ? 0x02 : 0));
}

// Sample data as XM stores it: each value the difference from the one before.
std::vector<uint8_t> DeltaCoded(const Sample& sample) {
    std::vector<uint8_t> bytes;
    if (sample.eightBit) {
        // Starting from zero makes the first stored byte the first sample value itself.
        int8_t previous = 0;
        for (int16_t value : sample.data) {
            auto current = static_cast<int8_t>(value >> 8);
            // The difference may wrap modulo 256, and the reader's sum wraps back: from 100 to
            // -100 is stored as 56, and 100 + 56 = 156 reads as -100.
            bytes.push_back(static_cast<uint8_t>(current - previous));
            previous = current;
        }
    } else {
        int16_t previous = 0;
        for (int16_t value : sample.data) {
            // Wraps modulo 65536 in the same way; the low byte is stored first.
            auto delta = static_cast<uint16_t>(value - previous);
            bytes.push_back(static_cast<uint8_t>(delta & 0xFF));
            bytes.push_back(static_cast<uint8_t>(delta >> 8));
            previous = value;
        }
    }
    return bytes;
}

void WriteSampleHeader(Writer& out, const Sample& sample) {
    assert(!sample.loop || sample.loopStart + sample.loopLength <= sample.data.size());
    // The header counts bytes while Sample counts frames, so length and loop points are doubled
    // for 16-bit data.
    uint32_t bytesPerFrame = sample.eightBit ? 1 : 2;
    out.Dword(static_cast<uint32_t>(sample.data.size()) * bytesPerFrame);
    out.Dword(sample.loop ? sample.loopStart * bytesPerFrame : 0);
    out.Dword(sample.loop ? sample.loopLength * bytesPerFrame : 0);
    out.Byte(sample.volume);
    out.Byte(static_cast<uint8_t>(sample.finetune));
    // Bit 0 selects a forward loop, bit 4 marks 16-bit data.
    out.Byte(static_cast<uint8_t>((sample.loop ? 0x01 : 0x00) | (sample.eightBit ? 0x00 : 0x10)));
    out.Byte(sample.panning);
    out.Byte(static_cast<uint8_t>(sample.relativeNote));
    out.Byte(0);  // reserved
    out.Text(sample.name, 22);
}

void WriteInstrument(Writer& out, const Instrument& instrument) {
    // Remembered so the padding below can be measured from the start of this instrument.
    size_t start = out.Size();
    out.Dword(InstrumentHeaderSize);
    out.Text(instrument.name, 22);
    out.Byte(0);  // type
    out.Word(1);  // one sample
    out.Dword(SampleHeaderSize);
    out.Zeros(96);  // every note plays sample 0
    WriteEnvelopePoints(out, instrument.volume);
    WriteEnvelopePoints(out, Envelope{});  // panning envelope unused
    out.Byte(static_cast<uint8_t>(instrument.volume.points.size()));
    out.Byte(0);
    // The field has no value for "none", so -1 is written as 0 and the cleared sustain flag makes
    // readers ignore it.
    out.Byte(static_cast<uint8_t>(std::max(instrument.volume.sustain, 0)));
    out.Byte(0);  // volume loop start
    out.Byte(0);  // volume loop end
    out.Byte(0);  // panning sustain, loop start, loop end
    out.Byte(0);
    out.Byte(0);
    out.Byte(EnvelopeFlags(instrument.volume));
    out.Byte(0);
    out.Byte(instrument.vibratoType);
    out.Byte(instrument.vibratoSweep);
    out.Byte(instrument.vibratoDepth);
    out.Byte(instrument.vibratoRate);
    out.Word(instrument.fadeout);
    // With 12 points per envelope the fields above take 241 bytes, leaving 22 zeros. They must
    // never outgrow the header size, or this unsigned subtraction wraps to a huge count.
    out.Zeros(start + InstrumentHeaderSize - out.Size());  // reserved up to the header size
    // With a single sample its data can follow its header directly; XM puts all of an instrument's
    // sample headers before the data.
    WriteSampleHeader(out, instrument.sample);
    out.Append(DeltaCoded(instrument.sample));
}

}  // namespace

std::vector<uint8_t> Encode(const Module& module) {
    assert(!module.order.empty() && module.order.size() <= 256 && "XM orders have 1..256 entries");
    // Orders are 0-based pattern indices, so an entry must be less than the pattern count.
    for (uint8_t entry : module.order) {
        assert(entry < module.patterns.size() && "order names no pattern");
        (void)entry;
    }
    Writer out;
    WriteModuleHeader(out, module);
    // Version 1.04 of the format places all patterns before the instruments.
    for (const Pattern& pattern : module.patterns) WritePattern(out, pattern, module);
    for (const Instrument& instrument : module.instruments) WriteInstrument(out, instrument);
    return out.Take();
}

}  // namespace xm
