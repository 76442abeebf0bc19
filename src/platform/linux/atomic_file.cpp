/*
 * Linux side of whole-file replacement and inter-process locks. writeFileAtomically writes a
 * hidden temporary beside the target, flushes it and renames it over the target. FileLock holds
 * flock(2) from construction to destruction.
 */
#include "platform/linux/atomic_file.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::platform {

namespace {

// Every failure leaves as a PlatformError carrying the errno value, with the action and the path
// in its message.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error)
{
    throw PlatformError(what + " " + path.string() + ": " + std::strerror(error), error);
}

bool writeAll(int fd, std::string_view bytes)
{
    // Loops until every byte is written, because write() may take only part of the buffer; EINTR
    // retries the same bytes.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::string temporaryPrefix(const std::filesystem::path& file)
{
    return "." + file.filename().string() + ".tmp-";
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // The six X's are replaced by mkstemp, which creates the file exclusively. The leading dot and
    // the ".tmp-" suffix form the prefix that temporaryPrefix reports for leftovers.
    std::string temp = (folder / (temporaryPrefix(file) + "XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        fail("Cannot create a file in", folder, errno);
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved before close(), which could overwrite it, so that a failed fchmod, write or
    // fsync reports its own error.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        // When the data went out but close() failed, close's errno is the reason; otherwise it is
        // the saved one. In both cases the temporary file is removed and the target stays
        // untouched.
        const int error = written ? errno : writeError;
        ::unlink(temp.c_str());
        fail("Cannot write", file, error);
    }
    // rename() replaces the target in one step, so readers see either the old file or the new one.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail("Cannot replace", file, error);
    }
    // The rename itself must survive a power cut.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

FileLock::FileLock(const std::filesystem::path& lockFile, Mode mode)
{
    if (mode == Mode::Exclusive) {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // A lock file this process may not write is still opened read-only, which is enough for
        // flock.
        if (fd_ < 0)
            fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            fail("Cannot open the lock file", lockFile, errno);
    } else {
        fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        // In shared mode a lock file that cannot be opened leaves the object holding nothing, and
        // the reader goes on unlocked.
        if (fd_ < 0)
            return;
    }
    while (::flock(fd_, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        // Only the exclusive lock is mandatory; a failed shared lock leaves fd_ at -1 without
        // raising.
        if (mode == Mode::Exclusive)
            fail("Cannot lock", lockFile, error);
        return;
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vex::platform
