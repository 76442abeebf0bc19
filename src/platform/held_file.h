// A file held open for reading from the moment it is checked until the program it holds has
// started, so that what was checked is what runs.
//
// Windows: the handle is opened with the share mode "read" only: every other opening for
// writing, deleting or renaming fails with a sharing violation until it is closed, and the
// file's name stays bound to it.
// Linux: the descriptor stays open with a read lease. Taking the lease fails while anyone has the
// file open for writing; once held, another process's opening for writing or truncation fails
// at once when it does not block (EWOULDBLOCK) and otherwise waits for the release (at most
// /proc/sys/fs/lease-break-time). Where no lease can be taken (a file of another account, a file
// system without leases) only a file that no other account may write is held. Linux cannot
// forbid another name to be renamed over the file's; isAt() tells whether a name still leads to
// the held file (same device and inode), and the caller checks it just before the start.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vex::platform {

class HeldFile {
public:
    // The regular file at `path`, held; nullptr, with the reason in `error`, when it cannot be
    // (missing, not a regular file, open for writing elsewhere, writable by others without a
    // lease). `renamable`: rename() will be called (Windows: the handle has the right to delete).
    static std::unique_ptr<HeldFile> hold(
        const std::filesystem::path& path, bool renamable, std::error_code& error);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Reads from the current position: the bytes read, 0 at the end, -1 on error.
    long long read(void* buffer, std::size_t size);
    // Back to the first byte.
    bool rewind();
    // Gives the held file the name `to` (same folder), replacing a file of that name; it stays
    // held. On Linux the new name is checked to lead to the held file.
    std::error_code rename(const std::filesystem::path& to);
    // Whether `path` leads to the held file now.
    bool isAt(const std::filesystem::path& path) const;
    const std::filesystem::path& path() const { return path_; }

    struct System;

private:
    HeldFile(std::filesystem::path path, std::unique_ptr<System> system);
    std::filesystem::path path_;
    std::unique_ptr<System> system_;
};

// True when `path` is a regular file, not a link, whose owner is the account this program runs
// as (on Windows also the owner it gives the files it creates, the Administrators group for an
// elevated administrator).
bool ownedByThisAccount(const std::filesystem::path& path);

} // namespace vex::platform
