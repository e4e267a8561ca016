// The play queue: the tracks in their order, the one now loaded, the order they play in
// (shuffled or not) and what happens after the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What follows a track's natural end: the next track, none after the last (None); the
// same track again (Track); the next track, the first again after the last (Playlist).
enum class TRepeat : uint8_t { None, Track, Playlist };

class PlayQueue {
public:
    PlayQueue();

    // The new tracks, each with an id of its own; the first becomes the current one.
    // Shuffled, the others follow it in a new random order.
    void Replace(std::vector<std::string> paths);
    void Clear();
    bool Empty() const { return paths_.empty(); }
    size_t Size() const { return paths_.size(); }
    // Where the current track stands in the list (not in the play order).
    size_t Position() const;
    // The current track; empty when the queue is empty.
    std::string Current() const;
    // The current track's id; 0 when the queue is empty.
    uint32_t CurrentId() const;
    const std::vector<std::string>& Paths() const { return paths_; }
    // The tracks' ids, in the list's order: unique within the run, never 0.
    const std::vector<uint32_t>& Ids() const { return ids_; }
    // An id no track has had, for music played apart from the queue.
    uint32_t NewId() { return ++lastId_; }
    // Changes whenever the list does (Replace, Clear), not when the play order does.
    uint32_t Generation() const { return generation_; }

    // A next track in the play order; after the last only while the whole queue repeats.
    bool HasNext() const;
    // A track played before this one in the play order.
    bool HasPrevious() const { return cursor_ > 0; }
    // Moves to the next / previous track of the play order; false (and no move) when
    // there is none. Repeating the queue, the next after the last is the first again
    // (shuffled: the first of a new random order of them all).
    bool MoveNext();
    bool MovePrevious();
    // At the natural end of the current track: stays on it while the track repeats
    // (true), else MoveNext.
    bool MoveOnAtEnd();
    // Makes the track at position current (ignored past the end). Shuffled, it plays
    // next in place of the order's next one, and the others keep their order.
    void MoveTo(size_t position);
    // The same for the track with that id; false when no track has it.
    bool MoveToId(uint32_t id);

    // Shuffled, every track plays once, in a random order, before any plays again, and
    // MovePrevious walks back through what was played. Turned on, the tracks not yet
    // played follow the current one in a random order; turned off, the list's order
    // goes on from the current track.
    void SetShuffle(bool on);
    bool Shuffle() const { return shuffle_; }
    void SetRepeat(TRepeat repeat) { repeat_ = repeat; }
    TRepeat Repeat() const { return repeat_; }

    // Where the play order stands: what a failed move comes back to. The list itself does
    // not change with a move, so it is not kept.
    struct TPlace {
        std::vector<size_t> Order;
        size_t Cursor = 0;
        uint32_t Generation = 0;
    };
    TPlace Place() const { return {order_, cursor_, generation_}; }
    // Back to the place; ignored once the list has changed since it was taken.
    void ReturnTo(TPlace place);

    // Where the shuffles take their numbers: a uniform integer in 0..n-1. The program's
    // random generator unless a test sets its own.
    std::function<size_t(size_t)> RandomBelow;

private:
    // The play order's indices at from.. in a random order.
    void ShuffleFrom(size_t from);
    // Another round of every track, in a new random order, after the last.
    void AppendRound();
    void UnshuffledOrder(size_t position);

    std::vector<std::string> paths_;
    std::vector<uint32_t> ids_;
    std::vector<size_t> order_;  // positions in play order: what was played, then the rest
    size_t cursor_ = 0;          // the current track's place in order_
    bool shuffle_ = false;
    TRepeat repeat_ = TRepeat::None;
    uint32_t lastId_ = 0;
    uint32_t generation_ = 0;
};
