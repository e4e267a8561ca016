/*
 * Keeps the tracks in list order and, apart from them, a play order of list positions with a
 * cursor on the current one. Moves change the cursor and, when shuffled, the order too; only
 * Replace changes the list. While the list has tracks, the cursor must stay inside the order,
 * because Position indexes with it unchecked.
 */
#include "shell/playqueue.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "utils/random.h"

PlayQueue::PlayQueue()
    : RandomBelow([](size_t n) { return static_cast<size_t>(Random(static_cast<int32_t>(n))); }) {}

void PlayQueue::Replace(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    ++generation_;
    ids_.resize(paths_.size());
    // The counter is not reset, so an id kept from an earlier list matches no track of this one.
    for (uint32_t& id : ids_) id = ++lastId_;
    UnshuffledOrder(0);
    if (shuffle_) ShuffleFrom(1);
}

void PlayQueue::Clear() { Replace({}); }

size_t PlayQueue::Position() const { return order_.empty() ? 0 : order_[cursor_]; }

std::string PlayQueue::Current() const {
    return paths_.empty() ? std::string() : paths_[Position()];
}

uint32_t PlayQueue::CurrentId() const { return ids_.empty() ? 0 : ids_[Position()]; }

bool PlayQueue::HasNext() const {
    return cursor_ + 1 < order_.size() || (repeat_ == TRepeat::Playlist && !paths_.empty());
}

bool PlayQueue::MoveNext() {
    if (!HasNext()) return false;
    if (cursor_ + 1 == order_.size()) {
        if (!shuffle_) {
            cursor_ = 0;  // the list's order again, from its first track
            return true;
        }
        // The cursor still stands on the track that ended; the increment below takes it to the
        // first of the new round.
        AppendRound();
    }
    ++cursor_;
    return true;
}

bool PlayQueue::MovePrevious() {
    if (!HasPrevious()) return false;
    --cursor_;
    return true;
}

bool PlayQueue::MoveOnAtEnd() {
    if (repeat_ == TRepeat::Track && !paths_.empty()) return true;
    return MoveNext();
}

void PlayQueue::MoveTo(size_t position) {
    if (position >= paths_.size() || position == Position()) return;
    if (!shuffle_) {
        cursor_ = position;
        return;
    }
    // Taken out of what was still to come (or played once more), it comes next.
    const auto rest = order_.begin() + static_cast<long>(cursor_) + 1;
    const auto found = std::find(rest, order_.end(), position);
    if (found != order_.end()) order_.erase(found);
    // For example, with order 0 3 1 2 and the cursor on 0, moving to 2 gives 0 2 3 1 with the
    // cursor on the 2. A track found only behind the cursor is not erased, so the order grows by
    // one.
    order_.insert(order_.begin() + static_cast<long>(cursor_) + 1, position);
    ++cursor_;
}

bool PlayQueue::MoveToId(uint32_t id) {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (id == 0 || found == ids_.end()) return false;
    MoveTo(static_cast<size_t>(found - ids_.begin()));
    return true;
}

void PlayQueue::SetShuffle(bool on) {
    if (on == shuffle_) return;
    shuffle_ = on;
    if (paths_.empty()) return;
    if (!on) {
        UnshuffledOrder(Position());
        return;
    }
    // What was played so far stays behind the current track; all the others follow.
    std::vector<bool> placed(paths_.size(), false);
    order_.resize(cursor_ + 1);
    for (size_t position : order_) placed[position] = true;
    for (size_t position = 0; position < paths_.size(); ++position)
        if (!placed[position]) order_.push_back(position);
    ShuffleFrom(cursor_ + 1);
}

void PlayQueue::ShuffleFrom(size_t from) {
    // Fisher and Yates: each order of the tracks equally likely.
    for (size_t i = order_.size(); i > from + 1; --i) {
        // Picks from the places from..i-1, which are not settled yet; the min below keeps the
        // index in bounds should RandomBelow return too much.
        const size_t j = from + RandomBelow(i - from);
        std::swap(order_[i - 1], order_[std::min(j, i - 1)]);
    }
}

void PlayQueue::AppendRound() {
    const size_t last = order_[cursor_];
    // Only the round before this one is kept to walk back through.
    if (order_.size() > paths_.size()) {
        // With 3 tracks, an order of 6 and the cursor at 5, the first 3 go and the cursor becomes
        // 2, still on the same track.
        const size_t drop = order_.size() - paths_.size();
        order_.erase(order_.begin(), order_.begin() + static_cast<long>(drop));
        cursor_ -= drop;
    }
    const size_t from = order_.size();
    for (size_t position = 0; position < paths_.size(); ++position) order_.push_back(position);
    ShuffleFrom(from);
    // The track that just ended does not come straight back.
    if (paths_.size() > 1 && order_[from] == last) std::swap(order_[from], order_[from + 1]);
}

void PlayQueue::UnshuffledOrder(size_t position) {
    order_.resize(paths_.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    cursor_ = position < paths_.size() ? position : 0;
}

void PlayQueue::ReturnTo(TPlace place) {
    // The saved order holds positions in the list, which mean nothing once the list is replaced.
    if (place.Generation != generation_) return;
    order_ = std::move(place.Order);
    cursor_ = place.Cursor;
}
