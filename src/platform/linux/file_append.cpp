#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vex::platform {

bool LinuxPlatform::appendToFile(const fs::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // O_APPEND places each write at the end as one piece; a short write (a full disk) is
    // finished rather than lost.
    bool ok = true;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace vex::platform
