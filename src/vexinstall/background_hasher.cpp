/*
 * Digests a package on a worker thread while its bytes keep arriving. update() copies bytes into
 * the block being filled, hand() queues each full block once a slot is free, and hashBlocks()
 * feeds queued blocks to the hasher and keeps their buffers as spares. finish() queues the last
 * partial block and joins the worker before reading the digest.
 */
#include "vexinstall/background_hasher.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vex::vexinstall {

// Both counts are raised to at least 1, so the loop in update() always advances and hand() can
// proceed. worker_ is declared last, so the thread starts only after every other member exists.
BackgroundHasher::BackgroundHasher(std::size_t blockSize, int blocks)
    : blockSize_(std::max<std::size_t>(blockSize, 1))
    , free_(std::max(blocks, 1))
    , worker_([this] { hashBlocks(); })
{
    filling_.reserve(blockSize_);
}

BackgroundHasher::~BackgroundHasher()
{
    stop();
}

bool BackgroundHasher::update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // With 512 KiB blocks, 500 KiB filled and 100 KiB given takes 12 KiB and hands the block
        // over; the other 88 KiB start the next block.
        const std::size_t taken = std::min(size, blockSize_ - filling_.size());
        filling_.insert(filling_.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (filling_.size() == blockSize_)
            hand(std::move(filling_));
    }
    const std::lock_guard lock(mutex_);
    return ok_;
}

void BackgroundHasher::hand(std::vector<char>&& block)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return free_ > 0; });
    --free_;
    waiting_.push_back(std::move(block));
    // A hashed block's buffer is reused, so steady transfers allocate no new blocks; it is cleared
    // below because it still holds bytes already hashed.
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    filling_.clear();
    filling_.reserve(blockSize_);
    changed_.notify_all();
}

void BackgroundHasher::hashBlocks()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty())
            return; // closing, and everything hashed
        std::vector<char> block = std::move(waiting_.front());
        waiting_.pop_front();
        // The hashing runs unlocked, so update() can fill the next block in the meantime.
        lock.unlock();
        const bool hashed = hasher_.update(block.data(), block.size());
        lock.lock();
        ok_ = ok_ && hashed;
        spare_.push_back(std::move(block));
        ++free_;
        changed_.notify_all();
    }
}

void BackgroundHasher::stop()
{
    if (!worker_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

std::optional<PackageDigest> BackgroundHasher::finish()
{
    // The last block is usually partial; an empty one is not queued at all.
    if (!filling_.empty())
        hand(std::move(filling_));
    stop();
    if (!ok_)
        return std::nullopt;
    return hasher_.finish();
}

} // namespace vex::vexinstall
