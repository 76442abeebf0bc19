// The digest taken on its own thread is the digest of the bytes, in order, whatever the pieces
// they come in and however often the writer has to wait for the hashing.
#include "vexinstall/background_hasher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vex::vexinstall;

namespace {

PackageDigest directDigest(const std::string& bytes)
{
    PackageHasher hasher;
    EXPECT_TRUE(hasher.update(bytes.data(), bytes.size()));
    return *hasher.finish();
}

std::string bytesOfSize(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    return bytes;
}

TEST(BackgroundHasher, DigestOfTheBytesWhateverThePieces)
{
    struct {
        std::size_t size;
        std::size_t piece; // the size of each update
        std::size_t block;
        int blocks;
    } cases[] = {
        { 0, 1, 16, 2 }, // nothing at all
        { 15, 15, 16, 2 }, // less than a block
        { 16, 16, 16, 2 }, // exactly one
        { 17, 5, 16, 2 }, // one and a bit, in odd pieces
        { 100'000, 3, 64, 1 }, // one block only: the writer waits for every hashing
        { 100'000, 4096, 1000, 4 }, // pieces larger than the blocks
        { 3'000'001, 65'536, std::size_t { 512 } << 10, 4 }, // as a transfer gives them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = bytesOfSize(c.size);
        BackgroundHasher hasher(c.block, c.blocks);
        for (std::size_t at = 0; at < bytes.size(); at += c.piece)
            ASSERT_TRUE(hasher.update(bytes.data() + at, std::min(c.piece, bytes.size() - at)));
        const std::optional<PackageDigest> digest = hasher.finish();
        ASSERT_TRUE(digest);
        EXPECT_EQ(*digest, directDigest(bytes));
    }
}

TEST(BackgroundHasher, LeftUnfinishedItStopsCleanly)
{
    BackgroundHasher hasher(8, 1);
    const std::string bytes = bytesOfSize(1000);
    EXPECT_TRUE(hasher.update(bytes.data(), bytes.size()));
    // Destroyed without finish(), as a cancelled transfer leaves it.
}

} // namespace
