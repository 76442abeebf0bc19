#include "platform/linux/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vex::platform {

namespace {

constexpr size_t kBuffer = size_t { 1 } << 20;

std::error_code lastError()
{
    return { errno, std::generic_category() };
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    { }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing reports late write errors (network file systems).
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Kernel copy in chunks; falls back to a buffer loop where the file systems refuse it. `size`,
// the source's size when opened, saves the call that would find its end (one per small file);
// a source that reports no size is copied to its end.
std::error_code copyData(
    int in, int out, off_t size, const std::function<void()>& between, size_t chunk)
{
    bool kernel = true;
    std::vector<char> buffer;
    off_t total = 0;
    for (;;) {
        if (kernel) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
            if (copied == 0)
                return {};
            if (copied < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP
                    && errno != EPERM)
                    return lastError();
                kernel = false;
                buffer.resize(std::min(kBuffer, chunk));
                continue;
            }
            total += copied;
            if (size > 0 && total >= size)
                return {};
        } else {
            size_t done = 0;
            while (done < chunk) {
                const ssize_t got = ::read(in, buffer.data(), buffer.size());
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    return lastError();
                }
                if (got == 0)
                    return {};
                for (ssize_t written = 0; written < got;) {
                    const ssize_t n = ::write(out, buffer.data() + written, size_t(got - written));
                    if (n < 0) {
                        if (errno == EINTR)
                            continue;
                        return lastError();
                    }
                    written += n;
                }
                done += size_t(got);
            }
        }
        if (between)
            between();
    }
}

} // namespace

std::error_code copyFileChunked(const std::filesystem::path& from, const std::filesystem::path& to,
    const std::function<void()>& between, size_t chunk)
{
    // Non-blocking, so that a pipe on the media is refused instead of waited on; the flag
    // changes nothing for a regular file.
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0)
        return lastError();
    struct stat info { };
    if (::fstat(in.get(), &info) != 0)
        return lastError();
    if (S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::operation_not_supported);

    const mode_t mode = (info.st_mode & 0777) | S_IWUSR;
    bool created = true;
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.get() < 0 && errno == EEXIST) {
        created = false;
        // Emptied only once it is known to be another regular file: truncating the source
        // itself (the same path, a hard link) would lose it, and a pipe would block.
        out = Descriptor(::open(to.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (out.get() < 0)
            return lastError();
        struct stat existing { };
        if (::fstat(out.get(), &existing) != 0)
            return lastError();
        if (existing.st_dev == info.st_dev && existing.st_ino == info.st_ino)
            return std::make_error_code(std::errc::device_or_resource_busy);
        if (!S_ISREG(existing.st_mode))
            return std::make_error_code(std::errc::operation_not_supported);
        if (::ftruncate(out.get(), 0) != 0)
            return lastError();
    }
    if (out.get() < 0)
        return lastError();
    std::error_code error = copyData(in.get(), out.get(), info.st_size, between, chunk);
    if (!error) {
        const struct timespec times[2] = { info.st_atim, info.st_mtim };
        ::futimens(out.get(), times);
        // A file that was there keeps its old mode.
        if (!created && ::fchmod(out.get(), mode) != 0 && errno != EPERM)
            error = lastError();
    }
    if (!out.close() && !error)
        error = lastError();
    if (error)
        ::unlink(to.c_str());
    return error;
}

} // namespace vex::platform
