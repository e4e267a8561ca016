/*
 * Both factories describe their bytes as a window, start_ and size_, and every position handed in
 * or out is relative to it. ReadAt does the reading for Read, BytesAt, KeepHead and ReadAll, and a
 * negative fd_ tells it that the bytes lie in memory_. Only Read, Seek and StartAt change pos_, so
 * the others can look at any part without disturbing a decoder.
 */
#include "platform/bass/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/bass/bass.h"

namespace bass {

std::unique_ptr<Source> Source::OpenFile(const char* path, uint64_t offset, uint64_t length,
                                         int& error, std::string& reason) {
    // Set to failure first, so that the early returns below need to change only what differs.
    error = BASS_ERROR_FILEOPEN;
    reason = "no file name";
    if (path == nullptr || path[0] == '\0') return nullptr;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Checked on the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        close(fd);
        return nullptr;
    }
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    // An offset equal to the file size passes and gives an empty window.
    if (offset > fileSize) {
        close(fd);
        error = BASS_ERROR_ILLPARAM;
        reason = "an offset past the end of the file";
        return nullptr;
    }
    reason.clear();
    uint64_t size = fileSize - offset;
    // With 1000 bytes, offset 900 and length 300, size stays 100.
    if (length != 0 && length < size) size = length;
    std::unique_ptr<Source> source(new Source());
    source->fd_ = fd;
    source->start_ = static_cast<int64_t>(offset);
    source->size_ = static_cast<int64_t>(size);
    error = BASS_OK;
    return source;
}

std::unique_ptr<Source> Source::FromMemory(const void* data, uint64_t length) {
    std::unique_ptr<Source> source(new Source());
    const auto* bytes = static_cast<const uint8_t*>(data);
    source->memory_.assign(bytes, bytes + length);
    source->size_ = static_cast<int64_t>(length);
    return source;
}

Source::~Source() {
    if (fd_ >= 0) close(fd_);
}

int64_t Source::ReadAt(int64_t pos, void* buffer, size_t count) {
    if (pos >= size_ || count == 0) return 0;
    const size_t wanted =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos));
    if (fd_ < 0) {
        std::memcpy(buffer, memory_.data() + start_ + pos, wanted);
        return static_cast<int64_t>(wanted);
    }
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // With 100 bytes kept, 50 wanted at pos 80 take 20 from head_ and 30 from the file.
    if (pos < static_cast<int64_t>(head_.size())) {
        done = std::min(wanted, head_.size() - static_cast<size_t>(pos));
        std::memcpy(out, head_.data() + pos, done);
    }
    while (done < wanted) {
        ssize_t got = pread(fd_, out + done, wanted - done, start_ + pos + done);
        if (got < 0 && errno == EINTR) continue;
        // Bytes already read are handed over as a short count; -1 is returned only when there are
        // none.
        if (got < 0) return done > 0 ? static_cast<int64_t>(done) : -1;
        if (got == 0) break;  // the file was cut short after we opened it
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t Source::Read(void* buffer, size_t count) {
    int64_t got = ReadAt(pos_, buffer, count);
    if (got > 0) pos_ += got;
    return got;
}

int64_t Source::Seek(int64_t offset, int whence) {
    int64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size_ : 0;
    int64_t target = base + offset;
    // The end itself is a valid position, and a refused seek leaves pos_ alone.
    if (target < 0 || target > size_) return -1;
    pos_ = target;
    return pos_;
}

std::vector<uint8_t> Source::BytesAt(uint64_t offset, size_t count) {
    const int64_t from = static_cast<int64_t>(std::min<uint64_t>(offset, size_));
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(count, size_ - from)));
    int64_t got = ReadAt(from, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

void Source::StartAt(uint64_t offset) {
    const int64_t skip = static_cast<int64_t>(std::min<uint64_t>(offset, size_));
    start_ += skip;
    size_ -= skip;
    pos_ = 0;
    // head_ must keep matching the window's start: skipping 30 of 100 kept bytes leaves 70,
    // skipping more than 100 leaves none.
    head_.erase(head_.begin(), head_.begin() + std::min<int64_t>(skip, head_.size()));
}

void Source::KeepHead(size_t count) {
    if (fd_ < 0) return;  // a memory block is in memory already
    // Emptied first, or ReadAt would answer from the old head.
    head_.clear();
    head_ = BytesAt(0, count);
}

bool Source::ReadAll(std::vector<uint8_t>& out, size_t limit) {
    if (size_ > static_cast<int64_t>(limit)) return false;
    out.resize(static_cast<size_t>(size_));
    int64_t got = ReadAt(0, out.data(), out.size());
    // A file that shrank gives fewer bytes and counts as a failure, though out has been resized by
    // then.
    if (got != size_) return false;
    return true;
}

}  // namespace bass
