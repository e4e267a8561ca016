#include "shell/tracks.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "audio/music.h"
#include "platform/dialogs/msgbox.h"
#include "platform/profile/profile.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/medianames.h"
#include "utils/filename.h"
#include "utils/iniplace.h"
#include "utils/playlist.h"

std::vector<std::string> StartupNames;

namespace {

// More than this many seconds played, Page Up goes back to the start of the track.
constexpr double RestartThreshold = 3.0;

PlayQueue Queue;
// How many times the loaded music started over at its end.
uint32_t Restarts = 0;
// The music the queue loaded last. Music loaded another way (Ctrl+O, the settings
// dialog) has another channel, never reused, and the queue is then left behind.
uint32_t QueueChannel = 0;
// The first track of the command line, playing since before the window; the queue
// takes it over when it is made.
std::string EarlyTrack;
uint32_t EarlyChannel = 0;
// Whether the queue file stands for this run's queue: once names have replaced the queue
// or one of its tracks has loaded. Until then (a start that failed before the queue was
// made, a saved queue none of whose tracks could be loaded) the file is left as it is:
// the user's queue is never lost to a failed start.
bool QueueIsThisRuns = false;

// The queue's first track is the one that plays already: it becomes the queue's.
bool TakeOverEarlyTrack() {
    const bool early = !EarlyTrack.empty() && Channel != 0 && Channel == EarlyChannel &&
                       Queue.Current() == EarlyTrack;
    if (early) {
        QueueChannel = Channel;
        Settings.FileName = EarlyTrack;
        QueueIsThisRuns = true;
    }
    EarlyTrack.clear();
    return early;
}

// The skipped files the box names, at most.
constexpr size_t SkippedNamesShown = 3;

// What one run through the queue could not play, told in one box at its end.
std::vector<std::string> Skipped;

void ForgetQueueIfMusicChanged() {
    if (!Queue.Empty() && Channel != QueueChannel) Queue.Clear();
}

void TellSkipped() {
    if (Skipped.empty()) return;
    dialogs::MessageBox(SkippedFilesMessage(Skipped), "Error", dialogs::MB_ICONERROR);
    Skipped.clear();
}

// Expands the names and reports what cannot be used: a single name with the box
// opening a file gives, one of several in the run's box.
std::vector<std::string> UsablePaths(const std::vector<std::string>& names) {
    QueueNames expanded = ExpandNames(names, WorkingFolder());
    for (const std::string& note : expanded.Notes)
        std::fprintf(stderr, "veltra: %s\n", note.c_str());
    for (const std::string& name : expanded.Unusable)
        std::fprintf(stderr, "veltra: %s: not a playable file or folder\n", name.c_str());
    if (names.size() == 1 && !expanded.Unusable.empty()) {
        dialogs::MessageBox("Can't load file", "Error", dialogs::MB_ICONERROR);
    } else {
        Skipped.insert(Skipped.end(), expanded.Unusable.begin(), expanded.Unusable.end());
    }
    return std::move(expanded.Paths);
}

// Music loaded apart from the queue, and the id it is shown with.
uint32_t LooseChannel = 0;
uint32_t LooseId = 0;

void SayGone(const std::string& path) {
    std::fprintf(stderr, "veltra: %s: no longer there, skipped\n", path.c_str());
}

// Loads one track of the queue. The only file of a queue fails with the box opening
// a file gives; a file among others is skipped with a line on standard error.
bool LoadTrack(const std::string& path, bool play) {
    if (Queue.Size() == 1 && Skipped.empty()) return LoadMusic(path, play);
    std::string failure;
    if (LoadMusicQuietly(path, play, &failure)) return true;
    std::fprintf(stderr, "veltra: Can't load file: %s, skipped\n", failure.c_str());
    Skipped.push_back(path);
    return false;
}

// Loads the current track, or failing that the next loadable one going forward
// (or back); a track no longer there is skipped with a line on standard error.
// When only tracks that are gone were met, the queue goes back to home (its place
// before the move), the track still loaded. A close request ends the search: each
// failure may show a box, and a signal closes only the box on screen.
bool LoadFromCurrent(bool play, bool forward, PlayQueue::TPlace* home = nullptr) {
    // Each track tried at most once, also in a queue that repeats.
    for (size_t tried = 0; tried < Queue.Size() && !window::ClosePending(); ++tried) {
        const std::string path = Queue.Current();
        if (!IsRegularFile(path)) {
            SayGone(path);
        } else {
            const bool loaded = LoadTrack(path, play);
            QueueChannel = Channel;
            if (loaded) {
                Settings.FileName = path;
                QueueIsThisRuns = true;
                TellSkipped();
                return true;
            }
        }
        if (!(forward ? Queue.MoveNext() : Queue.MovePrevious())) break;
    }
    TellSkipped();
    // Only tracks that were gone: the old music is still loaded, so is its place.
    if (Channel != 0 && home) Queue.ReturnTo(std::move(*home));
    return false;
}

// The saved queue's tracks that are still there, and where the one that was playing
// is among them; false without a saved queue or with none of its tracks left.
bool ReadSavedQueue(const std::string& queueFile, std::vector<std::string>& paths,
                    size_t& current) {
    if (queueFile.empty()) return false;
    const std::optional<std::string> text = profile::ReadFile(queueFile);
    if (!text) return false;
    const Playlist saved = ReadPlaylist(*text, PlaylistFormat::M3u, "/");
    constexpr size_t None = static_cast<size_t>(-1);
    current = None;
    for (size_t i = 0; i < saved.Entries.size(); ++i) {
        const PlaylistEntry& entry = saved.Entries[i];
        if (entry.Remote || !IsRegularFile(entry.Path)) {
            SayGone(entry.Path);
            continue;
        }
        // The track that was playing, or the first still there after it.
        if (current == None && i >= saved.Current) current = paths.size();
        paths.push_back(entry.Path);
    }
    if (current == None) current = 0;
    return !paths.empty();
}

// The saved queue comes back at its track; music loaded early for that same track
// plays on.
bool RestoreSavedQueue(bool play, const std::string& queueFile) {
    std::vector<std::string> paths;
    size_t current = 0;
    if (!ReadSavedQueue(queueFile, paths, current)) return false;
    Queue.Replace(std::move(paths));
    Queue.MoveTo(current);
    if (Channel != 0 && Settings.FileName == Queue.Current()) {
        QueueChannel = Channel;
        QueueIsThisRuns = true;
        return true;
    }
    LoadFromCurrent(play, true);
    return true;
}

bool Playing() { return PlayState == psPlaying; }

// The names' usable paths become the queue, its first track loaded; false when none
// is usable (the queue stays as it was).
bool QueueNamesAndLoad(const std::vector<std::string>& names, bool play) {
    std::vector<std::string> paths = UsablePaths(names);
    if (paths.empty()) {
        TellSkipped();
        return false;
    }
    Queue.Replace(std::move(paths));
    QueueIsThisRuns = true;
    // A track that plays already is loaded, as LoadFromCurrent would have: what could not
    // be used is told now, as it tells it after loading.
    if (TakeOverEarlyTrack())
        TellSkipped();
    else
        LoadFromCurrent(play, true);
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

bool StartQueue(bool play, const std::string& queueFile) {
    QueueIsThisRuns = false;
    if (StartupNames.empty()) return RestoreSavedQueue(play, queueFile);
    QueueNamesAndLoad(StartupNames, play);
    return true;
}

void SettleQueue() { ForgetQueueIfMusicChanged(); }

void SaveQueue(const std::string& queueFile, const std::string& folder) {
    if (queueFile.empty() || !QueueIsThisRuns) return;
    // No look at the music here: it has ended with the audio library (SettleQueue).
    if (Queue.Empty()) {
        std::remove(queueFile.c_str());
        return;
    }
    if (!folder.empty()) MakePrivateFolder(folder);
    if (!profile::WriteFile(queueFile, QueueAsM3u8(Queue.Paths(), Queue.Position())))
        std::fprintf(stderr, "veltra: %s: the play queue could not be saved\n", queueFile.c_str());
}

void ReplaceQueue(const std::vector<std::string>& names) {
    QueueNamesAndLoad(names, Settings.EnableSound);
}

void OpenPlaylist(const std::string& path, bool play) { QueueNamesAndLoad({path}, play); }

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
    PlayQueue::TPlace home = Queue.Place();
    if (!Queue.MoveNext()) return;
    LoadFromCurrent(play, true, &home);
}

void PlayPreviousTrack() {
    ForgetQueueIfMusicChanged();
    if (MusicPositionSeconds() > RestartThreshold || !Queue.HasPrevious()) {
        if (Channel != 0) SeekMusic(0);
        return;
    }
    const bool play = Playing();
    PlayQueue::TPlace home = Queue.Place();
    Queue.MovePrevious();
    LoadFromCurrent(play, false, &home);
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
    // The same track again: the loaded music starts over, nothing is loaded anew. So
    // does music of its own, or a queue of one, that repeats as a whole.
    const bool alone = Queue.Size() <= 1;
    if (Queue.Repeat() == TRepeat::Track || (Queue.Repeat() == TRepeat::Playlist && alone)) {
        if (Settings.EnableSound) {
            PlayMusic();
            ++Restarts;
        }
    } else {
        PlayQueue::TPlace home = Queue.Place();
        if (!Queue.MoveOnAtEnd()) return;
        LoadFromCurrent(Settings.EnableSound, true, &home);
    }
    PlayState = GetPlayState();
}

uint32_t RepeatedStarts() { return Restarts; }

void SetShuffle(bool on) { Queue.SetShuffle(on); }
bool ShuffleOn() { return Queue.Shuffle(); }
void SetRepeat(TRepeat repeat) { Queue.SetRepeat(repeat); }
TRepeat RepeatMode() { return Queue.Repeat(); }

bool PlayTrackWithId(uint32_t id) {
    ForgetQueueIfMusicChanged();
    PlayQueue::TPlace home = Queue.Place();
    const uint32_t playing = Queue.CurrentId();
    if (!Queue.MoveToId(id)) return false;
    // The track playing now, asked for again: it stays as it is.
    if (Queue.CurrentId() == playing && Channel == QueueChannel) return true;
    LoadFromCurrent(Settings.EnableSound, true, &home);
    return true;
}

uint32_t LoadedTrackId() {
    ForgetQueueIfMusicChanged();
    if (Channel == 0) return 0;
    if (!Queue.Empty()) return Queue.CurrentId();
    if (LooseChannel != Channel) {
        LooseChannel = Channel;
        LooseId = Queue.NewId();
    }
    return LooseId;
}

std::string SkippedFilesMessage(const std::vector<std::string>& paths) {
    const size_t count = paths.size();
    std::string text = "Can't load " + std::to_string(count) + (count == 1 ? " file" : " files");
    text += ", skipped:";
    for (size_t i = 0; i < std::min(count, SkippedNamesShown); ++i) {
        text += "\r" + NameOf(paths[i]);
    }
    if (count > SkippedNamesShown) {
        text += "\rand " + std::to_string(count - SkippedNamesShown) + " more";
    }
    return text;
}

const PlayQueue& TrackQueue() {
    ForgetQueueIfMusicChanged();
    return Queue;
}
