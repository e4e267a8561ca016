/*
 * Moves the source to the start of its audio, then hands it over to the one decoder that suits the
 * sniffed format. There is no second try with another decoder, as the source has been given away
 * by then.
 */
#include "platform/bass/decoders.h"

#include "platform/bass/decoder_ffmpeg.h"
#include "platform/bass/decoder_mpg123.h"
#include "platform/bass/decoder_sndfile.h"

namespace bass {

std::unique_ptr<Decoder> OpenStreamDecoder(const Sniffed& sniffed, std::unique_ptr<Source> source,
                                           bool prescan, std::string& reason) {
    // Past leading tags, at the first of the frames that proved an MPEG stream.
    source->StartAt(sniffed.Offset);
    switch (sniffed.Format) {
        case AudioFormat::Mpeg:
            return OpenMpg123(std::move(source), prescan, reason);
        case AudioFormat::Wave:
        case AudioFormat::Aiff:
        case AudioFormat::OggVorbis:
        case AudioFormat::OggOpus:
        case AudioFormat::Flac:
            return OpenSndfile(std::move(source), sniffed.Format, reason);
        default:
            break;
    }
    // Formats without a case above come here; one that FFmpeg does not take either leaves with
    // NotAudio as the reason.
    if (FfmpegTakes(sniffed.Format)) {
        return OpenFfmpeg(std::move(source), sniffed.Format, prescan, reason);
    }
    reason = NotAudio;
    return nullptr;
}

}  // namespace bass
