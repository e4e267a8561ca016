// What a file's own bytes say it holds. A decoder takes a file only on this positive
// evidence, never for its name or because nothing else wanted it: bytes that none of
// these checks recognise are no music of ours, and not one sample of them is played.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bass/source.h"

namespace bass {

enum class AudioFormat {
    Unknown,
    Mpeg,       // MPEG audio layer I, II or III: several frames in a row, each chained to the next
    Wave,       // RIFF, RIFX or RF64 with the WAVE form
    Aiff,       // IFF FORM of type AIFF or AIFC
    OggVorbis,  // an Ogg stream whose first packet is a Vorbis, Opus or FLAC header
    OggOpus,
    OggFlac,
    Flac,      // native FLAC ("fLaC" and its STREAMINFO block)
    Mp4,       // ISO base media file (m4a, mp4, 3gp, mov): an "ftyp" box first
    Matroska,  // EBML header of document type matroska or webm (mka, webm)
    Asf,       // the ASF header object (wma)
    Ape,       // Monkey's Audio
    WavPack,   // a WavPack block header
    Adts,      // raw AAC in ADTS frames, several in a row
    Module,    // a tracker module, by libopenmpt's own header probe
};

struct Sniffed {
    AudioFormat Format = AudioFormat::Unknown;
    // Where the audio begins: past any ID3v2 tags, and for MPEG and ADTS at the first of
    // the chained frames.
    uint64_t Offset = 0;
};

// Judges the bytes of source (its position is left where it was).
Sniffed SniffAudio(Source& source);
// How many bytes of the file's start SniffAudio reads when no ID3v2 tag comes first.
size_t SniffHeadBytes();

// The checks one by one, on the bytes from the start of what is judged; size is all
// there is of them, or as much as the check needs.
bool IsWave(const uint8_t* data, size_t size);
bool IsAiff(const uint8_t* data, size_t size);
// Vorbis, Opus or FLAC in Ogg; Unknown for anything else.
AudioFormat OggCodec(const uint8_t* data, size_t size);
// Where an Ogg page's first packet starts: past its 27-byte header and its segment table
// (data holds the header).
inline size_t OggFirstPacketAt(const uint8_t* data) { return 27 + size_t{data[26]}; }
bool IsFlac(const uint8_t* data, size_t size);
bool IsMp4(const uint8_t* data, size_t size);
bool IsMatroska(const uint8_t* data, size_t size);
bool IsAsf(const uint8_t* data, size_t size);
bool IsApe(const uint8_t* data, size_t size);
bool IsWavPack(const uint8_t* data, size_t size);
// The size of the ID3v2 tag at data (header, body and footer), or 0 when there is none.
uint64_t Id3v2TagSize(const uint8_t* data, size_t size);
// Where the first of at least four chained MPEG audio (or ADTS) frames starts within
// the first bytes of data, or -1. A chain that runs exactly to the end (atEnd: data
// holds the whole rest of the file) counts from two frames.
int64_t FindMpegFrames(const uint8_t* data, size_t size, bool atEnd);
int64_t FindAdtsFrames(const uint8_t* data, size_t size, bool atEnd);
// libopenmpt's header probe, on the first bytes of a file of fileSize bytes.
bool IsModule(const uint8_t* data, size_t size, uint64_t fileSize);

// Little-endian numbers in a file's bytes.
inline uint16_t LittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Short names for messages: "FLAC", "MP4"...
const char* FormatName(AudioFormat format);

}  // namespace bass
