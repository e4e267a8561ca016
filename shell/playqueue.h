// The play queue: the tracks in their order and the one now loaded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PlayQueue {
public:
    // The new tracks; the first becomes the current one.
    void Replace(std::vector<std::string> paths);
    void Clear();
    bool Empty() const { return paths_.empty(); }
    size_t Size() const { return paths_.size(); }
    size_t Position() const { return position_; }
    // The current track; empty when the queue is empty.
    std::string Current() const;
    bool HasNext() const { return position_ + 1 < paths_.size(); }
    bool HasPrevious() const { return !paths_.empty() && position_ > 0; }
    // Moves to the next / previous track; false (and no move) at the end / start.
    bool MoveNext();
    bool MovePrevious();
    // Makes the track at position current (ignored past the end).
    void MoveTo(size_t position);

private:
    std::vector<std::string> paths_;
    size_t position_ = 0;
};
