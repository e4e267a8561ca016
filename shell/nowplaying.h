// The track now loaded, as the player shows it: its file and its tags, read once a load
// (the file's name standing in for a missing title), its title put on the screen when
// it starts, and the short notes of the player's own toggles in the same place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bass/tags.h"

struct TNowPlaying {
    uint32_t Channel = 0;  // the loaded music; 0 when none
    uint32_t Id = 0;       // its track's id (LoadedTrackId)
    std::string FileName;
    bass::TrackTags Tags;  // Title never empty while a track is loaded
    bool Started = false;  // it has played since it was loaded
};

// Once a frame (and before the desktop is shown the state): a new load reads the
// file's tags; a track that has just started playing shows its title, unless
// [Desktop] Show Title is off; so does a repeated track each time it starts again. Every load gives
// a new handle; the file it loaded is the one the settings name by then.
void FollowNowPlaying();
const TNowPlaying& NowPlaying();

// "/music/My Song.mp3" gives "My Song", as UTF-8.
std::string FileTitle(const std::string& path);
// The file's tags, its FileTitle standing in for a missing title.
bass::TrackTags TrackTagsOf(const std::string& path);

// The track's title, then its artist and its album where the tags name them.
std::vector<std::string> TitleLines(const bass::TrackTags& tags);

// Shows the loaded track's title again (the I key), whatever Show Title says; nothing
// without a track.
void ShowTrackTitle();

// A short note in the title's place and style ("Shuffle: on"), for about 2 s.
void ShowNote(const std::string& text);
