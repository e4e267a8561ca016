// A file's window and what is kept of it in memory.
#include "platform/bass/source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/bass/bass.h"
#include "tests/support/tempdir.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Changes the file's bytes where they are, as another program writing it would.
void Overwrite(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    close(fd);
}

}  // namespace

TEST(SourceHead, KeptBytesAreReadFromTheFileOnceAndTheRestAsItIsNow) {
    TempDir dir;
    const std::string path = dir.Write("music", "ABCDEFGHIJ");
    int error = 0;
    std::string reason;
    auto source = bass::Source::OpenFile(path.c_str(), 0, 0, error, reason);
    ASSERT_TRUE(source) << reason;
    source->KeepHead(4);
    Overwrite(path, "abcdefghij");
    // The first four come from memory, the others from the file.
    EXPECT_EQ(Text(source->BytesAt(0, 10)), "ABCDefghij");
    EXPECT_EQ(Text(source->BytesAt(2, 4)), "CDef");
    EXPECT_EQ(Text(source->BytesAt(6, 4)), "ghij");
    std::vector<uint8_t> all;
    ASSERT_TRUE(source->ReadAll(all, 100));
    EXPECT_EQ(Text(all), "ABCDefghij");
    char read[3] = {};
    source->Seek(3, SEEK_SET);
    ASSERT_EQ(source->Read(read, 3), 3);
    EXPECT_EQ(std::string(read, 3), "Def");
    // A window that starts later keeps what is left of the head at its start.
    source->StartAt(2);
    EXPECT_EQ(Text(source->BytesAt(0, 4)), "CDef");
    source->StartAt(5);
    EXPECT_EQ(Text(source->BytesAt(0, 3)), "hij");
}

TEST(SourceHead, AHeadLongerThanTheWindowKeepsTheWindow) {
    TempDir dir;
    const std::string path = dir.Write("music", "0123456789");
    int error = 0;
    std::string reason;
    auto source = bass::Source::OpenFile(path.c_str(), 2, 5, error, reason);  // "23456"
    ASSERT_TRUE(source) << reason;
    source->KeepHead(1000);
    Overwrite(path, "xxxxxxxxxx");
    EXPECT_EQ(Text(source->BytesAt(0, 100)), "23456");
}
