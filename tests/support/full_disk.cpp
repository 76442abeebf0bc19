#include "full_disk.h"

#include "forked_child.h"

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace vex::test {

std::error_code limitError(DiskLimit limit)
{
    return std::make_error_code(limit == DiskLimit::SmallFileSystem ? std::errc::no_space_on_device
                                                                    : std::errc::file_too_large);
}

std::optional<std::string> runWithDiskLimit(DiskLimit limit, const std::filesystem::path& folder,
    std::size_t bytes, const std::function<std::string()>& work)
{
    auto prepare = [&] {
        if (limit == DiskLimit::FileSizeLimit) {
            const rlimit size { bytes, bytes };
            // Ignored, the signal becomes the write's error instead of killing the child.
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR
                && ::setrlimit(RLIMIT_FSIZE, &size) == 0;
        }
        // Private, so that the mount never shows outside the child, and goes with it.
        const std::string options = "size=" + std::to_string(bytes);
        return ::unshare(CLONE_NEWNS) == 0
            && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str())
            == 0;
    };
    return runInChild(prepare, work);
}

} // namespace vex::test
