// The digest of a package as it arrives, taken on a thread of its own: hashing a large package
// costs about as much as receiving it, and done in turn with the writes it would nearly double
// the transfer. The bytes wait in a few blocks of bounded size, so memory stays flat.
#pragma once

#include "vexinstall/package_signature.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vex::vexinstall {

class BackgroundHasher {
public:
    explicit BackgroundHasher(std::size_t blockSize = std::size_t { 512 } << 10, int blocks = 4);
    ~BackgroundHasher();
    BackgroundHasher(const BackgroundHasher&) = delete;
    BackgroundHasher& operator=(const BackgroundHasher&) = delete;

    // Copies the bytes; waits only when every block is waiting to be hashed. False when the
    // digest is unavailable.
    bool update(const void* data, std::size_t size);
    // The digest of everything given; nothing when it is unavailable. Once only.
    std::optional<PackageDigest> finish();

private:
    void hashBlocks();
    void hand(std::vector<char>&& block);
    void stop();

    const std::size_t blockSize_;
    PackageHasher hasher_;
    std::vector<char> filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> waiting_; // handed over, not hashed yet
    std::vector<std::vector<char>> spare_; // hashed, to be filled again
    int free_; // blocks that may still be handed over
    bool ok_ = true;
    bool closing_ = false;
    std::thread worker_;
};

} // namespace vex::vexinstall
