// The formats libsndfile does not read, through FFmpeg: AAC and ALAC in MP4 (m4a),
// Matroska and WebM audio, ASF (wma), Monkey's Audio, WavPack, raw AAC and Ogg FLAC.
// libavformat takes the container apart with the demuxer the sniffed format names (it
// never guesses another), libavcodec decodes, libswresample turns every sample
// format into interleaved floats. Seeking lands on the sample: the decoder starts a
// little before the frame asked for and drops what comes ahead of it.
#pragma once

#include <memory>
#include <string>

#include "platform/bass/decoder.h"
#include "platform/bass/sniff.h"
#include "platform/bass/source.h"

namespace bass {

// True for the formats this decoder is the one for.
bool FfmpegTakes(AudioFormat format);

// A decoder for the best audio stream in source, or nothing with reason set. With
// prescan, a container that does not state its length to the sample is read through
// once (without decoding) to count it.
std::unique_ptr<Decoder> OpenFfmpeg(std::unique_ptr<Source> source, AudioFormat format,
                                    bool prescan, std::string& reason);

}  // namespace bass
