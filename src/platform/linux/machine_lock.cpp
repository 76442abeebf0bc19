/*
 * Gives a lock that only one process on the machine holds at a time. The name is checked, a file
 * for that name is opened or created in the lock folder (moved under relocationRoot() when it is
 * set), and an exclusive flock on it is polled until it is taken or the wait runs out. nullptr
 * means another holder kept the lock past the deadline; a bad name or a failed open or lock throws
 * PlatformError.
 */
#include "platform/linux/linux_platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vex::platform {

namespace {

// Closing fd_ drops the flock, so the lock lasts exactly as long as this object. Copying is
// deleted so that the descriptor is closed only once.
class FileLock final : public MachineLock {
public:
    explicit FileLock(int fd)
        : fd_(fd)
    { }
    ~FileLock() override { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Only letters, digits, '-' and '_' pass, so the name cannot add a separator or '..' to the lock
// file's path: "setup_2" passes, but "a/b" and "" do not.
bool validName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

[[noreturn]] void fail(const std::string& what, int error)
{
    throw PlatformError(what + ": " + std::strerror(error), error);
}

// Every account opens the file read-only (enough for flock) and never follows a link; it is
// created only when missing, so that the system's protection of files that others own in a
// shared folder never refuses the open.
int openLockFile(const fs::path& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        ::fchmod(fd, 0644); // whatever the creator's umask
        return fd;
    }
    if (errno == EEXIST)
        return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

} // namespace

std::unique_ptr<MachineLock> LinuxPlatform::lockMachineWide(
    const std::string& name, std::chrono::milliseconds wait, const std::function<void()>& between)
{
    if (!validName(name))
        throw PlatformError("Refused lock name: " + name);
    const fs::path root = relocationRoot();
    // With a relocation root of "/tmp/r", the folder is "/tmp/r/run/lock".
    const fs::path folder = root.empty() ? fs::path("/run/lock") : root / "run/lock";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Shared by every account, as the system's own.
        fs::create_directories(folder, ec);
        // Errors here are ignored; a folder that still cannot be used shows up as the open failure
        // below.
        fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit, ec);
    }
    const fs::path file = folder / ("vexcd-" + name + ".lock");
    const int fd = openLockFile(file);
    if (fd < 0)
        fail("Cannot open " + file.string(), errno);
    // The lock is wrapped before polling, so the descriptor is closed on a nullptr return or a
    // throw.
    auto lock = std::make_unique<FileLock>(fd);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno != EWOULDBLOCK && errno != EINTR)
            fail("Cannot lock " + file.string(), errno);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return nullptr;
        if (between)
            between();
        // Waits at most 50 ms between tries and never sleeps past the deadline: with a 120 ms
        // wait, tries come near 0, 50, 100 and 120 ms before nullptr. A zero wait gives a single
        // try.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(50)));
    }
}

} // namespace vex::platform
