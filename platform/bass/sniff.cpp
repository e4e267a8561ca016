#include "platform/bass/sniff.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace bass {
namespace {

// MPEG or ADTS frames are looked for this far into the audio (past junk or padding
// that some taggers leave after an ID3v2 tag) ...
constexpr size_t FrameSearchBytes = 64 * 1024;
// ... with room behind for the chain that proves them: four of the longest frames.
constexpr size_t ChainRoomBytes = 4 * 8192;
// Frames in a row that make a stream, and the fewest that do when they fill the file.
constexpr int ChainFrames = 4;
constexpr int ShortChainFrames = 2;
// More ID3v2 tags than this in front of the audio is no tagger's doing.
constexpr int MaxLeadingTags = 4;

bool Starts(const uint8_t* data, size_t size, size_t at, std::string_view magic) {
    return size >= at + magic.size() && std::memcmp(data + at, magic.data(), magic.size()) == 0;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// ---- MPEG audio frames ----------------------------------------------------------

struct FrameHeader {
    int Kind = 0;  // what must stay the same from frame to frame
    size_t Length = 0;
};

// Kilobits per second by [MPEG-1 or not][layer - 1][index].
constexpr int MpegBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
constexpr int MpegRates[3] = {44100, 48000, 32000};

// A frame header of MPEG-1, -2 or -2.5 audio, layer I, II or III. Free-format frames
// (bitrate index 0) are refused: their length cannot be told from the header.
bool ParseMpegHeader(const uint8_t* h, FrameHeader& header) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (h[3] & 3) == 2) {
        return false;
    }
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int rate = MpegRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const long bitrate = 1000L * MpegBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    if (layer == 1) {
        header.Length = static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    } else {
        const long perSlot = layer == 3 && !mpeg1 ? 72 : 144;
        header.Length = static_cast<size_t>(perSlot * bitrate / rate + padding);
    }
    header.Kind = version << 4 | layer << 2 | rateIndex;
    return true;
}

// An ADTS header of raw AAC: sync, layer 0, a known rate, a length past the header.
bool ParseAdtsHeader(const uint8_t* h, FrameHeader& header) {
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) return false;
    const int profile = h[2] >> 6;
    const int rateIndex = (h[2] >> 2) & 0xF;
    const int channels = (h[2] & 1) << 2 | h[3] >> 6;
    const size_t length = static_cast<size_t>((h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5);
    const size_t headerBytes = (h[1] & 1) ? 7 : 9;
    if (rateIndex > 12 || length <= headerBytes) return false;
    header.Length = length;
    header.Kind = profile << 8 | rateIndex << 4 | channels;
    return true;
}

// What may follow the last frame of a stream: nothing, or its closing tags.
bool IsStreamTail(const uint8_t* data, size_t size, size_t at) {
    return at == size || (at + 128 == size && Starts(data, size, at, "TAG")) ||
           Starts(data, size, at, "APETAGEX") || Starts(data, size, at, "LYRICSBEGIN");
}

using HeaderParser = bool (*)(const uint8_t*, FrameHeader&);

// True when a run of frames of one kind, each starting where the one before it ends,
// starts at start.
bool IsChainAt(const uint8_t* data, size_t size, size_t start, bool atEnd, HeaderParser parse,
               size_t headerBytes) {
    FrameHeader first;
    if (!parse(data + start, first)) return false;
    int frames = 0;
    size_t at = start;
    while (at + headerBytes <= size && frames < ChainFrames) {
        FrameHeader next;
        if (!parse(data + at, next) || next.Kind != first.Kind) break;
        ++frames;
        at += next.Length;
    }
    if (frames >= ChainFrames) return true;
    return atEnd && frames >= ShortChainFrames && IsStreamTail(data, size, at);
}

int64_t FindChain(const uint8_t* data, size_t size, bool atEnd, HeaderParser parse,
                  size_t headerBytes) {
    const size_t last = std::min(size, FrameSearchBytes);
    for (size_t at = 0; at + headerBytes <= size && at < last; ++at) {
        if (data[at] != 0xFF) continue;
        if (IsChainAt(data, size, at, atEnd, parse, headerBytes)) return static_cast<int64_t>(at);
    }
    return -1;
}

// ---- Judging ------------------------------------------------------------------------

// The formats told by a fixed signature at the start.
AudioFormat BySignature(const uint8_t* data, size_t size) {
    if (IsWave(data, size)) return AudioFormat::Wave;
    if (IsAiff(data, size)) return AudioFormat::Aiff;
    if (AudioFormat ogg = OggCodec(data, size); ogg != AudioFormat::Unknown) return ogg;
    if (IsFlac(data, size)) return AudioFormat::Flac;
    if (IsMp4(data, size)) return AudioFormat::Mp4;
    if (IsMatroska(data, size)) return AudioFormat::Matroska;
    if (IsAsf(data, size)) return AudioFormat::Asf;
    if (IsApe(data, size)) return AudioFormat::Ape;
    if (IsWavPack(data, size)) return AudioFormat::WavPack;
    return AudioFormat::Unknown;
}

}  // namespace

bool IsWave(const uint8_t* data, size_t size) {
    return (Starts(data, size, 0, "RIFF") || Starts(data, size, 0, "RIFX") ||
            Starts(data, size, 0, "RF64")) &&
           Starts(data, size, 8, "WAVE");
}

bool IsAiff(const uint8_t* data, size_t size) {
    return Starts(data, size, 0, "FORM") &&
           (Starts(data, size, 8, "AIFF") || Starts(data, size, 8, "AIFC"));
}

AudioFormat OggCodec(const uint8_t* data, size_t size) {
    // The first page: version 0, the beginning-of-stream flag, its segment table, then
    // the stream's first packet, which names the codec.
    if (!Starts(data, size, 0, "OggS") || size < 27 || data[4] != 0 || !(data[5] & 0x02)) {
        return AudioFormat::Unknown;
    }
    const size_t packet = OggFirstPacketAt(data);
    if (Starts(data, size, packet, "\x01vorbis")) return AudioFormat::OggVorbis;
    if (Starts(data, size, packet, "OpusHead")) return AudioFormat::OggOpus;
    if (Starts(data, size, packet,
               "\x7F"
               "FLAC")) {
        return AudioFormat::OggFlac;
    }
    return AudioFormat::Unknown;
}

bool IsFlac(const uint8_t* data, size_t size) {
    // "fLaC", then the STREAMINFO block, always first and always 34 bytes long.
    return Starts(data, size, 0, "fLaC") && size >= 8 && (data[4] & 0x7F) == 0 && data[5] == 0 &&
           data[6] == 0 && data[7] == 34;
}

bool IsMp4(const uint8_t* data, size_t size) {
    if (!Starts(data, size, 4, "ftyp") || size < 12) return false;
    const uint32_t boxSize = BigEndian32(data);
    if (boxSize < 16 || boxSize > 4096) return false;
    // The major brand is four printable characters ("M4A ", "isom", "mp42"...).
    return std::all_of(data + 8, data + 12, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

bool IsMatroska(const uint8_t* data, size_t size) {
    if (!Starts(data, size, 0, "\x1A\x45\xDF\xA3")) return false;
    // The DocType element (id 0x4282, a one-byte size) within the EBML header.
    const size_t end = std::min<size_t>(size, 64);
    for (size_t at = 4; at + 3 < end; ++at) {
        if (data[at] != 0x42 || data[at + 1] != 0x82) continue;
        const size_t length = data[at + 2] & 0x7F;
        const std::string_view type(reinterpret_cast<const char*>(data + at + 3),
                                    std::min(length, end - (at + 3)));
        return type == "matroska" || type == "webm";
    }
    return false;
}

bool IsAsf(const uint8_t* data, size_t size) {
    static const uint8_t HeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    return size >= 16 && std::memcmp(data, HeaderObject, 16) == 0;
}

bool IsApe(const uint8_t* data, size_t size) {
    // "MAC " and the encoder's version: 3.80 and later are the ones still decoded.
    if (!Starts(data, size, 0, "MAC ") || size < 6) return false;
    const uint16_t version = LittleEndian16(data + 4);
    return version >= 3800 && version < 10000;
}

bool IsWavPack(const uint8_t* data, size_t size) {
    if (!Starts(data, size, 0, "wvpk") || size < 10) return false;
    const uint32_t blockSize = LittleEndian32(data + 4);
    const uint16_t version = LittleEndian16(data + 8);
    return blockSize >= 24 && blockSize <= (1u << 20) && version >= 0x402 && version <= 0x410;
}

uint64_t Id3v2TagSize(const uint8_t* data, size_t size) {
    if (!Starts(data, size, 0, "ID3") || size < 10) return 0;
    const uint8_t version = data[3], revision = data[4], flags = data[5];
    if (version < 2 || version > 4 || revision == 0xFF || (flags & 0x0F) != 0) return 0;
    uint64_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (data[i] & 0x80) return 0;  // the size is written in 7-bit bytes
        body = body << 7 | data[i];
    }
    const uint64_t footer = (version == 4 && (flags & 0x10)) ? 10 : 0;
    return 10 + body + footer;
}

int64_t FindMpegFrames(const uint8_t* data, size_t size, bool atEnd) {
    return FindChain(data, size, atEnd, ParseMpegHeader, 4);
}

int64_t FindAdtsFrames(const uint8_t* data, size_t size, bool atEnd) {
    return FindChain(data, size, atEnd, ParseAdtsHeader, 7);
}

bool IsModule(const uint8_t* data, size_t size, uint64_t fileSize) {
    if (size == 0) return false;
    const size_t probed = std::min(size, openmpt_probe_file_header_get_recommended_size());
    const int result = openmpt_probe_file_header(
        OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, data, probed, fileSize, openmpt_log_func_silent,
        nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr);
    return result == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

size_t SniffHeadBytes() { return FrameSearchBytes + ChainRoomBytes; }

Sniffed SniffAudio(Source& source) {
    const uint64_t total = static_cast<uint64_t>(source.Size());
    const size_t wanted = SniffHeadBytes();
    Sniffed sniffed;
    std::vector<uint8_t> head = source.BytesAt(0, wanted);
    for (int tags = 0; tags < MaxLeadingTags; ++tags) {
        const uint64_t tag = Id3v2TagSize(head.data(), head.size());
        if (tag == 0) break;
        if (sniffed.Offset + tag >= total) return Sniffed{};  // a tag and nothing else
        sniffed.Offset += tag;
        head = source.BytesAt(sniffed.Offset, wanted);
    }
    const uint8_t* data = head.data();
    const size_t size = head.size();
    const uint64_t rest = total - sniffed.Offset;
    const bool atEnd = size == rest;
    sniffed.Format = BySignature(data, size);
    if (sniffed.Format != AudioFormat::Unknown) return sniffed;
    // Modules before the frame searches: a module's samples may hold MPEG frames.
    if (IsModule(data, size, rest)) {
        sniffed.Format = AudioFormat::Module;
        return sniffed;
    }
    if (int64_t at = FindMpegFrames(data, size, atEnd); at >= 0) {
        sniffed.Format = AudioFormat::Mpeg;
        sniffed.Offset += static_cast<uint64_t>(at);
    } else if (int64_t adts = FindAdtsFrames(data, size, atEnd); adts >= 0) {
        sniffed.Format = AudioFormat::Adts;
        sniffed.Offset += static_cast<uint64_t>(adts);
    }
    return sniffed;
}

const char* FormatName(AudioFormat format) {
    switch (format) {
        case AudioFormat::Unknown:
            return "unknown";
        case AudioFormat::Mpeg:
            return "MPEG audio";
        case AudioFormat::Wave:
            return "WAVE";
        case AudioFormat::Aiff:
            return "AIFF";
        case AudioFormat::OggVorbis:
            return "Ogg Vorbis";
        case AudioFormat::OggOpus:
            return "Ogg Opus";
        case AudioFormat::OggFlac:
            return "Ogg FLAC";
        case AudioFormat::Flac:
            return "FLAC";
        case AudioFormat::Mp4:
            return "MP4";
        case AudioFormat::Matroska:
            return "Matroska";
        case AudioFormat::Asf:
            return "ASF";
        case AudioFormat::Ape:
            return "Monkey's Audio";
        case AudioFormat::WavPack:
            return "WavPack";
        case AudioFormat::Adts:
            return "AAC";
        case AudioFormat::Module:
            return "module";
    }
    return "unknown";
}

}  // namespace bass
