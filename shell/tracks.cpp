#include "shell/tracks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "audio/music.h"
#include "platform/dialogs/msgbox.h"
#include "shell/medianames.h"

std::vector<std::string> StartupNames;

namespace {

// More than this many seconds played, Page Up goes back to the start of the track.
constexpr double RestartThreshold = 3.0;

PlayQueue Queue;

std::string WorkingFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

// Expands the names and reports what cannot be used, as opening a file does.
std::vector<std::string> UsablePaths(const std::vector<std::string>& names) {
    QueueNames expanded = ExpandNames(names, WorkingFolder());
    for (const std::string& note : expanded.Notes)
        std::fprintf(stderr, "veltra: %s\n", note.c_str());
    for (const std::string& name : expanded.Unusable)
        std::fprintf(stderr, "veltra: %s: not a playable file or folder\n", name.c_str());
    if (!expanded.Unusable.empty())
        dialogs::MessageBox("Can't load file", "Error", dialogs::MB_ICONERROR);
    return std::move(expanded.Paths);
}

// Loads the current track, or failing that the next loadable one going forward
// (or back); a track no longer there is skipped with a line on standard error.
// When nothing could be loaded the queue goes back to where it was.
bool LoadFromCurrent(bool play, bool forward) {
    const size_t start = Queue.Position();
    for (;;) {
        const std::string path = Queue.Current();
        if (!IsRegularFile(path)) {
            std::fprintf(stderr, "veltra: %s: no longer there, skipped\n", path.c_str());
        } else if (LoadMusic(path, play)) {
            Settings.FileName = path;
            return true;
        }
        if (!(forward ? Queue.MoveNext() : Queue.MovePrevious())) break;
    }
    // Only tracks that were gone: the old music is still loaded, so is its place.
    if (Channel != 0) Queue.MoveTo(start);
    return false;
}

bool Playing() { return PlayState == psPlaying; }

}  // namespace

bool StartQueue(bool play) {
    if (StartupNames.empty()) return false;
    std::vector<std::string> paths = UsablePaths(StartupNames);
    if (paths.empty()) return true;
    Queue.Replace(std::move(paths));
    LoadFromCurrent(play, true);
    return true;
}

void ReplaceQueue(const std::vector<std::string>& names) {
    std::vector<std::string> paths = UsablePaths(names);
    if (paths.empty()) return;
    Queue.Replace(std::move(paths));
    LoadFromCurrent(Settings.EnableSound, true);
}

bool HasNextTrack() { return Queue.HasNext(); }

bool HasPreviousTrack() { return Queue.HasPrevious(); }

void PlayNextTrack() {
    const bool play = Playing();
    if (!Queue.MoveNext()) return;
    LoadFromCurrent(play, true);
}

void PlayPreviousTrack() {
    if (MusicPositionSeconds() > RestartThreshold || !Queue.HasPrevious()) {
        if (Channel != 0) SeekMusic(0);
        return;
    }
    const bool play = Playing();
    Queue.MovePrevious();
    LoadFromCurrent(play, false);
}

void SeekTrackBy(double seconds) {
    // As on the position bar: only music that plays or is paused moves.
    if (PlayState == psNone || PlayState == psStopped) return;
    const double length = MusicLengthSeconds();
    SeekMusic(std::clamp(MusicPositionSeconds() + seconds, 0.0, std::max(length, 0.0)));
}

void FollowTrackEnd(TPlayState before) {
    if (before != psPlaying && before != psStalled) return;
    if (PlayState != psStopped || !MusicEnded()) return;
    if (!Queue.MoveNext()) return;
    LoadFromCurrent(Settings.EnableSound, true);
    PlayState = GetPlayState();
}

const PlayQueue& TrackQueue() { return Queue; }
