/*
 * Keeps one record of the loaded music and shows its title lines through TitleMsg.
 * FollowNowPlaying compares the record's handle with the global Channel: a difference rebuilds the
 * record and reads the tags, and the first call that then finds the music playing shows the title
 * once. ShowTrackTitle runs the same refresh first, so its lines belong to the present load.
 */
#include "shell/nowplaying.h"

#include "audio/music.h"
#include "overlay/titlemsg.h"
#include "settings/commons.h"
#include "shell/objects.h"
#include "shell/tracks.h"
#include "utils/filename.h"

namespace {

TNowPlaying Now;
// RepeatedStarts() when the loaded music last started.
uint32_t StartsSeen = 0;

void ShowLines(const std::vector<std::string>& lines, int32_t standFrames) {
    // Before the window's objects exist (and in tests without them) nothing is shown.
    if (TitleMsg) TitleMsg->Show(lines, standFrames);
}

}  // namespace

std::string FileTitle(const std::string& path) { return bass::TagTextAsUtf8(StemOf(path)); }

bass::TrackTags TrackTagsOf(const std::string& path) {
    bass::TrackTags tags = bass::ReadTrackTags(path);
    if (tags.Title.empty()) tags.Title = FileTitle(path);
    return tags;
}

std::vector<std::string> TitleLines(const bass::TrackTags& tags) {
    std::vector<std::string> lines = {tags.Title};
    if (!tags.Artist.empty()) lines.push_back(tags.Artist);
    if (!tags.Album.empty()) lines.push_back(tags.Album);
    return lines;
}

void FollowNowPlaying() {
    if (Channel != Now.Channel) {
        Now = TNowPlaying{};
        Now.Channel = Channel;
        if (Channel != 0) {
            Now.FileName = Settings.FileName;
            Now.Tags = TrackTagsOf(Now.FileName);
        }
        // The new load takes the present count as its baseline, so repeats counted before it do
        // not pass for a restart of this music.
        StartsSeen = RepeatedStarts();
    }
    // Music started over at its end (repeating one track) starts as a track does.
    if (StartsSeen != RepeatedStarts()) {
        StartsSeen = RepeatedStarts();
        Now.Started = false;
    }
    Now.Id = LoadedTrackId();
    if (Channel == 0 || Now.Started || PlayState != psPlaying) return;
    // Set even when Show Title is off, so turning that setting on in mid-track does not bring the
    // title up late.
    Now.Started = true;
    if (Settings.ShowTitle) ShowLines(TitleLines(Now.Tags), TitleStandFrames);
}

const TNowPlaying& NowPlaying() { return Now; }

void ShowTrackTitle() {
    FollowNowPlaying();
    if (Now.Channel != 0) ShowLines(TitleLines(Now.Tags), TitleStandFrames);
}

void ShowNote(const std::string& text) { ShowLines({text}, NoteStandFrames); }
