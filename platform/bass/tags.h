// The title, artist, album, track number and cover a music file names itself: a module's own title
// (libopenmpt's metadata), the ID3 tags of an MPEG stream (libmpg123), the Vorbis comments of an
// Ogg file and the RIFF INFO or AIFF name chunks of WAVE and AIFF files (libsndfile). Whatever
// encoding the tags use, the text comes out as valid UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace bass {

struct TrackTags {
    std::string Title;         // empty when the file names none
    std::string Artist;        // empty when the file names none
    std::string Album;         // empty when the file names none
    std::string AlbumArtist;   // empty when the file names none
    uint32_t TrackNumber = 0;  // the track's number on its album; 0 when unknown
    std::string CoverData;     // the embedded cover picture's bytes; empty when none
    std::string CoverMime;     // its MIME type ("image/jpeg"); empty when none
};

// The file's tags, tried in the order the audio library opens a file: a WAVE, AIFF
// or Ogg stream, a module, an MPEG stream. Nothing for a file that is none of those,
// or that is not a regular file (a FIFO or device is never opened).
TrackTags ReadTrackTags(const std::string& path);

// Text of an unknown 8-bit encoding as UTF-8: kept when it is valid UTF-8, else read
// as Windows-1252 (as ID3v1 tags, RIFF INFO chunks and old players' files are);
// trailing blanks and everything from a zero byte on are dropped.
std::string TagTextAsUtf8(const std::string& text);

}  // namespace bass
