#include "shell/playqueue.h"

#include <utility>

void PlayQueue::Replace(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    position_ = 0;
}

void PlayQueue::Clear() { Replace({}); }

std::string PlayQueue::Current() const {
    return paths_.empty() ? std::string() : paths_[position_];
}

bool PlayQueue::MoveNext() {
    if (!HasNext()) return false;
    ++position_;
    return true;
}

bool PlayQueue::MovePrevious() {
    if (!HasPrevious()) return false;
    --position_;
    return true;
}

void PlayQueue::MoveTo(size_t position) {
    if (position < paths_.size()) position_ = position;
}
