// What a music file says of itself: title, artist, album, album artist, track number
// and its embedded cover picture. TagLib reads the tags of every stream format (ID3v1
// and ID3v2, Vorbis comments, FLAC and MP4 metadata, APE and ASF tags, RIFF INFO),
// chosen by the file's bytes as the decoders are (sniff.h); AIFF name chunks and
// Matroska tags, which TagLib does not read, come from libsndfile and libavformat; a
// module gives its own title and artist (libopenmpt). Whatever encoding the tags use,
// the text comes out as valid UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace bass {

struct TrackTags {
    std::string Title;         // empty when the file names none
    std::string Artist;        // empty when the file names none
    std::string Album;         // empty when the file names none
    std::string AlbumArtist;   // empty when the file names none
    uint32_t TrackNumber = 0;  // 0 = unknown
    std::string CoverData;     // the picture's bytes, empty = none
    std::string CoverMime;     // e.g. "image/jpeg"; empty when there is no picture
};

// The file's tags. Nothing for a file of no format we play, or that is not a regular
// file (a FIFO or device is never opened).
TrackTags ReadTrackTags(const std::string& path);

// Text of an unknown 8-bit encoding as UTF-8: kept when it is valid UTF-8, else read
// as Windows-1252 (as ID3v1 tags, RIFF INFO chunks and old players' files are);
// trailing blanks and everything from a zero byte on are dropped.
std::string TagTextAsUtf8(const std::string& text);

// The MIME type of picture bytes by their signature (JPEG, PNG, GIF, BMP, WebP), or
// empty for anything else.
std::string PictureMime(const std::string& data);

}  // namespace bass
