// The one interface behind which each decoding library sits: interleaved float
// frames at the file's own rate and channel count, a length in frames, seeking.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bass {

enum class ReadStatus {
    Ok,     // frames were delivered (possibly fewer than asked)
    End,    // the decoder has nothing more to give
    Error,  // the data could not be read this time
};

struct ReadResult {
    size_t frames = 0;
    ReadStatus status = ReadStatus::Ok;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // Length in frames.
    virtual uint64_t Length() const = 0;
    // True when Length is known to be exact (prescanned or given by the format);
    // an end before it means the file lost data under us.
    virtual bool LengthIsExact() const = 0;
    // Up to maxFrames frames of Channels() floats each into out.
    virtual ReadResult Read(float* out, size_t maxFrames) = 0;
    // Moves to frame (0..Length); returns false when the decoder cannot get there.
    virtual bool Seek(uint64_t frame) = 0;
};

}  // namespace bass
