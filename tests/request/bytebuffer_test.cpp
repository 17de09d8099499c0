/*
 * Checks that a ByteBuffer keeps every byte, in order, while it is filled through Spare and Commit
 * in blocks of growing size, and that MoveTo appends its contents to existing text and leaves it
 * empty. The sizes run from nothing up to tens of megabytes, so the buffer must grow many times
 * along the way.
 */
#include "request/bytebuffer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Bytes that differ from one position to the next, so that a misplaced block shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 4099) % 251);
    }
    return bytes;
}

TEST(ByteBufferTest, KeepsEveryByteWhileGrowingFromSmallToMapped) {
    const std::string expected = Pattern(std::size_t{40} << 20);
    ByteBuffer buffer;
    // Each block is three times the last plus one: 1, 4, 13, 40, 121 bytes, starting at offsets 0,
    // 1, 5, 18, 58. The last block is cut to what remains.
    for (std::size_t at = 0, block = 1; at < expected.size(); at += block, block = block * 3 + 1) {
        const std::size_t length = std::min(block, expected.size() - at);
        std::memcpy(buffer.Spare(length), expected.data() + at, length);
        buffer.Commit(length);
    }
    EXPECT_TRUE(buffer.View() == expected);
}

TEST(ByteBufferTest, MoveToAppendsAndEmpties) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{20} << 20}) {
        const std::string bytes = Pattern(size);
        ByteBuffer buffer;
        buffer.Append(bytes);
        std::string text = "head:";
        buffer.MoveTo(text);
        EXPECT_TRUE(text == "head:" + bytes) << size;
        EXPECT_EQ(buffer.Size(), 0u);
    }
}

} // namespace
