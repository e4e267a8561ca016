// The bytes a channel decodes: a window (offset, length) of a regular file read with
// pread, or a private copy of a memory block. Devices, FIFOs and folders are refused,
// so opening never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bass {

class Source {
public:
    // Opens path read-only; length 0 means "to the end of the file". On failure
    // returns nothing, sets error to a BASS_ERROR_* code and says why in reason.
    static std::unique_ptr<Source> OpenFile(const char* path, uint64_t offset, uint64_t length,
                                            int& error, std::string& reason);
    // Copies the block, so the caller may free it as soon as the call returns.
    static std::unique_ptr<Source> FromMemory(const void* data, uint64_t length);

    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int64_t Size() const { return size_; }
    int64_t Tell() const { return pos_; }
    // Reads at the current position; 0 at the end (also when the file shrank under
    // us), -1 on a read error.
    int64_t Read(void* buffer, size_t count);
    // lseek rules (SEEK_SET, SEEK_CUR, SEEK_END); -1 for a position outside 0..Size.
    int64_t Seek(int64_t offset, int whence);
    // The bytes from offset on, without moving the position.
    std::vector<uint8_t> BytesAt(uint64_t offset, size_t count);
    // Drops the first bytes of the window: what was at offset is now at 0. The
    // position goes back to 0.
    void StartAt(uint64_t offset);
    // The whole window, or false when it is larger than limit or cannot be read.
    bool ReadAll(std::vector<uint8_t>& out, size_t limit);
    // Reads the window's first count bytes once and answers every later read of them from
    // memory: the format sniffer and the decoder after it then read a small file, a
    // module say, from the disk only once.
    void KeepHead(size_t count);

private:
    Source() = default;
    int64_t ReadAt(int64_t pos, void* buffer, size_t count);

    int fd_ = -1;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> head_;  // the window's first bytes, kept by KeepHead
    int64_t start_ = 0;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};

}  // namespace bass
