#include "shell/tracks.h"

#include <algorithm>
#include <cstdio>

#include "audio/music.h"
#include "platform/dialogs/msgbox.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/medianames.h"

std::vector<std::string> StartupNames;

namespace {

// More than this many seconds played, Page Up goes back to the start of the track.
constexpr double RestartThreshold = 3.0;

PlayQueue Queue;
// The music the queue loaded last. Music loaded another way (Ctrl+O, the settings
// dialog) has another channel, never reused, and the queue is then left behind.
uint32_t QueueChannel = 0;
// The first track of the command line, playing since before the window; the queue
// takes it over when it is made.
std::string EarlyTrack;
uint32_t EarlyChannel = 0;

// The queue's first track is the one that plays already: it becomes the queue's.
bool TakeOverEarlyTrack() {
    const bool early = !EarlyTrack.empty() && Channel != 0 && Channel == EarlyChannel &&
                       Queue.Current() == EarlyTrack;
    if (early) {
        QueueChannel = Channel;
        Settings.FileName = EarlyTrack;
    }
    EarlyTrack.clear();
    return early;
}

void ForgetQueueIfMusicChanged() {
    if (!Queue.Empty() && Channel != QueueChannel) Queue.Clear();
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
// When only tracks that are gone were met, the queue goes back to home, the track
// still loaded. A close request ends the search: each failure may show a box, and
// a signal closes only the box on screen.
bool LoadFromCurrent(bool play, bool forward, size_t home = 0) {
    while (!window::ClosePending()) {
        const std::string path = Queue.Current();
        if (!IsRegularFile(path)) {
            std::fprintf(stderr, "veltra: %s: no longer there, skipped\n", path.c_str());
        } else {
            const bool loaded = LoadMusic(path, play);
            QueueChannel = Channel;
            if (loaded) {
                Settings.FileName = path;
                return true;
            }
        }
        if (!(forward ? Queue.MoveNext() : Queue.MovePrevious())) break;
    }
    // Only tracks that were gone: the old music is still loaded, so is its place.
    if (Channel != 0) Queue.MoveTo(home);
    return false;
}

bool Playing() { return PlayState == psPlaying; }

// The names' usable paths become the queue, its first track loaded; false when none
// is usable (the queue stays as it was).
bool QueueNamesAndLoad(const std::vector<std::string>& names, bool play) {
    std::vector<std::string> paths = UsablePaths(names);
    if (paths.empty()) return false;
    Queue.Replace(std::move(paths));
    if (!TakeOverEarlyTrack()) LoadFromCurrent(play, true);
    return true;
}

}  // namespace

bool StartQueueEarly() {
    if (StartupNames.empty()) return false;
    const std::vector<std::string> paths = ExpandNames(StartupNames, WorkingFolder()).Paths;
    if (paths.empty() || !IsRegularFile(paths.front())) return false;
    if (!LoadMusicQuietly(paths.front(), true)) return false;
    EarlyTrack = paths.front();
    EarlyChannel = Channel;
    return true;
}

bool StartQueue(bool play) {
    if (StartupNames.empty()) return false;
    QueueNamesAndLoad(StartupNames, play);
    return true;
}

void ReplaceQueue(const std::vector<std::string>& names) {
    QueueNamesAndLoad(names, Settings.EnableSound);
}

bool HasNextTrack() {
    ForgetQueueIfMusicChanged();
    return Queue.HasNext();
}

bool HasPreviousTrack() {
    ForgetQueueIfMusicChanged();
    return Queue.HasPrevious();
}

void PlayNextTrack() {
    ForgetQueueIfMusicChanged();
    const bool play = Playing();
    const size_t home = Queue.Position();
    if (!Queue.MoveNext()) return;
    LoadFromCurrent(play, true, home);
}

void PlayPreviousTrack() {
    ForgetQueueIfMusicChanged();
    if (MusicPositionSeconds() > RestartThreshold || !Queue.HasPrevious()) {
        if (Channel != 0) SeekMusic(0);
        return;
    }
    const bool play = Playing();
    const size_t home = Queue.Position();
    Queue.MovePrevious();
    LoadFromCurrent(play, false, home);
}

void SeekTrackBy(double seconds) {
    if (!MusicCanJump()) return;
    const double length = MusicLengthSeconds();
    SeekMusic(std::clamp(MusicPositionSeconds() + seconds, 0.0, std::max(length, 0.0)));
}

void FollowTrackEnd(TPlayState before) {
    if (before != psPlaying && before != psStalled) return;
    if (PlayState != psStopped || !MusicEnded()) return;
    ForgetQueueIfMusicChanged();
    const size_t home = Queue.Position();
    if (!Queue.MoveNext()) return;
    LoadFromCurrent(Settings.EnableSound, true, home);
    PlayState = GetPlayState();
}

const PlayQueue& TrackQueue() {
    ForgetQueueIfMusicChanged();
    return Queue;
}
