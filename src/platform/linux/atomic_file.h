// Whole-file writes that a crash cannot leave half done, and advisory locks between processes.
#pragma once

#include <filesystem>
#include <string_view>

namespace vex::platform {

// Writes `bytes` to a temporary file beside `file`, flushes it to disk and renames it over
// `file` (mode 0644). Raises PlatformError, with the error number, on failure; `file` is then
// unchanged.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The prefix of the temporary files that writeFileAtomically leaves when killed mid-write.
std::string temporaryPrefix(const std::filesystem::path& file);

// flock(2) on a lock file, held for the object's life.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    // Exclusive: creates the lock file when missing and raises PlatformError when it cannot
    // be opened. Shared: best effort, since readers need no write right (the store is only
    // ever replaced whole, so an unlocked read still sees a complete file).
    FileLock(const std::filesystem::path& lockFile, Mode mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace vex::platform
