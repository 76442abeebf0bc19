#include "platform/held_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::platform {

namespace fs = std::filesystem;

struct HeldFile::System {
    int fd = -1;
    ~System()
    {
        if (fd >= 0)
            ::close(fd); // also ends the lease
    }
};

namespace {

std::error_code lastError()
{
    return { errno, std::generic_category() };
}

// Only this account (or the administrator) may change the file's bytes.
bool writableByOthersOnly(const struct stat& info)
{
    return (info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace

std::unique_ptr<HeldFile> HeldFile::hold(const fs::path& path, bool, std::error_code& error)
{
    auto system = std::make_unique<System>();
    system->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info { };
    if (system->fd < 0 || ::fstat(system->fd, &info) != 0) {
        error = lastError();
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    // A broken lease is told by a signal; the default one (SIGIO) would end the program.
    ::fcntl(system->fd, F_SETSIG, SIGURG);
    if (::fcntl(system->fd, F_SETLEASE, F_RDLCK) != 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) { // someone has it open for writing
            error = std::make_error_code(std::errc::text_file_busy);
            return nullptr;
        }
        if (writableByOthersOnly(info)) {
            error = std::make_error_code(std::errc::permission_denied);
            return nullptr;
        }
    }
    error.clear();
    return std::unique_ptr<HeldFile>(new HeldFile(path, std::move(system)));
}

HeldFile::HeldFile(fs::path path, std::unique_ptr<System> system)
    : path_(std::move(path))
    , system_(std::move(system))
{ }

HeldFile::~HeldFile() = default;

long long HeldFile::read(void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(system_->fd, buffer, size);
        if (count < 0 && errno == EINTR)
            continue;
        return count;
    }
}

bool HeldFile::rewind()
{
    return ::lseek(system_->fd, 0, SEEK_SET) == 0;
}

std::error_code HeldFile::rename(const fs::path& to)
{
    if (::rename(path_.c_str(), to.c_str()) != 0)
        return lastError();
    path_ = to;
    // Another file put at the old name in the meantime would have moved instead of ours.
    if (!isAt(to))
        return std::make_error_code(std::errc::file_exists);
    return {};
}

bool HeldFile::isAt(const fs::path& path) const
{
    struct stat held { };
    struct stat named { };
    return ::fstat(system_->fd, &held) == 0 && ::stat(path.c_str(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool ownedByThisAccount(const fs::path& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace vex::platform
