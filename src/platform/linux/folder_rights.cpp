// "Program Files" rights in mode bits: the owner (root, or the running user) writes, everyone
// else reads and enters.
#include "platform/linux/linux_platform.h"

#include <sys/stat.h>

namespace vex::platform {

bool LinuxPlatform::createProtectedFolder(const fs::path& path)
{
    if (::mkdir(path.c_str(), 0755) != 0)
        return false;
    // The umask may have taken more away; never less.
    return ::chmod(path.c_str(), 0755) == 0;
}

bool LinuxPlatform::usersMayWrite(const fs::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return false;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool LinuxPlatform::isLink(const fs::path& path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

} // namespace vex::platform
