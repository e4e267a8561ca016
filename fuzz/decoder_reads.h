// What the decoder fuzzers check on every read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bass/decoder.h"

// Reads up to frames frames from the decoder, standing at frame from, and aborts when a
// read gives more than it was asked for or runs past the length the decoder told.
inline void ReadSome(bass::Decoder& decoder, uint64_t from, uint64_t frames) {
    std::vector<float> block(1024 * static_cast<size_t>(decoder.Channels()));
    uint64_t done = 0;
    while (done < frames) {
        const bass::ReadResult read = decoder.Read(block.data(), 1024);
        if (read.frames > 1024) abort();
        if (from + done + read.frames > decoder.Length()) abort();
        done += read.frames;
        if (read.frames == 0) break;
    }
}
